// The window's key map.
#include <gtest/gtest.h>

#include "host/window/sdl_keys.h"
#include "machine/scan_codes.h"
#include "sdl_key_event.h"

namespace {

namespace scan = machine::scan;

// Feeds made-up SDL key-down events to host::translateSdlKey and compares the scan code and
// modifier flags it returns. The table covers keys that have a counterpart on the machine; two
// further tests cover the Caps Lock flag and the events that give no key press. Each event stands
// alone, so no case depends on an earlier key.
struct MapCase {
    const char* name;
    SDL_KeyboardEvent event;
    std::uint8_t scan;
    bool shift, ctrl, grph;
};

TEST(SdlKeys, KeyMap) {
    // The three flags are Shift, Ctrl and GRPH, the last set by Alt. They mostly follow the
    // event's modifier bits, but SDLK_EXCLAIM carries none and still has to give scan 0x01 with
    // Shift, since the symbol itself implies it. SDLK_AT has a key of its own and stays unshifted.
    // The Henkan row has key code 0, so only its SDL scan code can identify it.
    const MapCase cases[] = {
        {"a", sdlKey(SDLK_a), 0x1D, false, false, false},
        {"Shift+a", sdlKey(SDLK_a, KMOD_LSHIFT), 0x1D, true, false, false},
        {"Ctrl+s", sdlKey(SDLK_s, KMOD_RCTRL), scan::S, false, true, false},
        {"Alt+Ctrl+s", sdlKey(SDLK_s, KMOD_LALT | KMOD_LCTRL), scan::S, false, true, true},
        {"Num Lock does not count", sdlKey(SDLK_c, KMOD_NUM | KMOD_LCTRL), scan::C, false, true, false},
        {"2", sdlKey(SDLK_2), 0x02, false, false, false},
        {"Shift+2", sdlKey(SDLK_2, KMOD_SHIFT), 0x02, true, false, false},
        {"@ key code", sdlKey(SDLK_AT), scan::AT, false, false, false},
        {"! key code", sdlKey(SDLK_EXCLAIM), 0x01, true, false, false},
        {"space", sdlKey(SDLK_SPACE), scan::SPACE, false, false, false},
        {"Esc", sdlKey(SDLK_ESCAPE), scan::ESC, false, false, false},
        {"Return", sdlKey(SDLK_RETURN), scan::RETURN, false, false, false},
        {"keypad Enter", sdlKey(SDLK_KP_ENTER), scan::RETURN, false, false, false},
        {"Backspace", sdlKey(SDLK_BACKSPACE), scan::BS, false, false, false},
        {"Tab", sdlKey(SDLK_TAB), scan::TAB, false, false, false},
        {"F1", sdlKey(SDLK_F1), scan::F1, false, false, false},
        {"Shift+F10", sdlKey(SDLK_F10, KMOD_RSHIFT), scan::F10, true, false, false},
        {"Up", sdlKey(SDLK_UP), scan::UP, false, false, false},
        {"Right", sdlKey(SDLK_RIGHT), scan::RIGHT, false, false, false},
        {"Insert", sdlKey(SDLK_INSERT), scan::INS, false, false, false},
        {"Delete", sdlKey(SDLK_DELETE), scan::DEL, false, false, false},
        {"Home", sdlKey(SDLK_HOME), scan::HOME_CLR, false, false, false},
        {"End", sdlKey(SDLK_END), scan::HELP, false, false, false},
        {"Page Up", sdlKey(SDLK_PAGEUP), scan::ROLL_UP, false, false, false},
        {"Page Down", sdlKey(SDLK_PAGEDOWN), scan::ROLL_DOWN, false, false, false},
        {"Pause", sdlKey(SDLK_PAUSE, KMOD_NONE, SDL_SCANCODE_PAUSE), scan::STOP, false, false, false},
        {"Ctrl+Break", sdlKey(SDLK_PAUSE, KMOD_LCTRL, SDL_SCANCODE_PAUSE), scan::STOP, false, true, false},
        {"F12", sdlKey(SDLK_F12), scan::STOP, false, false, false},
        {"Print Screen", sdlKey(SDLK_PRINTSCREEN), scan::COPY, false, false, false},
        {"Alt", sdlKey(SDLK_LALT, KMOD_LALT), scan::GRPH, false, false, true},
        {"Ctrl", sdlKey(SDLK_LCTRL, KMOD_LCTRL), scan::CTRL, false, true, false},
        {"Shift", sdlKey(SDLK_RSHIFT, KMOD_RSHIFT), scan::SHIFT, true, false, false},
        {"Caps Lock", sdlKey(SDLK_CAPSLOCK), scan::CAPS, false, false, false},
        {"keypad 7", sdlKey(SDLK_KP_7), scan::PAD_7, false, false, false},
        {"Henkan", sdlKey(0, KMOD_NONE, SDL_SCANCODE_INTERNATIONAL4), scan::XFER, false, false, false},
    };
    for (const MapCase& c : cases) {
        const auto press = host::translateSdlKey(c.event);
        // An assertion rather than an expectation, because the lines below dereference the
        // optional.
        ASSERT_TRUE(press.has_value()) << c.name;
        EXPECT_EQ(press->scan, c.scan) << c.name;
        EXPECT_EQ(press->shift, c.shift) << c.name;
        EXPECT_EQ(press->ctrl, c.ctrl) << c.name;
        EXPECT_EQ(press->grph, c.grph) << c.name;
    }
}

TEST(SdlKeys, CapsLockStateComesWithEveryKey) {
    // KMOD_CAPS is the lock's state, not a press of the Caps Lock key, and is reported apart from
    // Shift.
    const auto press = host::translateSdlKey(sdlKey(SDLK_a, KMOD_CAPS));
    ASSERT_TRUE(press.has_value());
    EXPECT_TRUE(press->caps);
}

TEST(SdlKeys, KeysTheMachineLacksAndHeldRepeats) {
    // A key with no counterpart yields an empty optional, not a press with scan code 0.
    EXPECT_FALSE(host::translateSdlKey(sdlKey(SDLK_F13)).has_value());
    EXPECT_FALSE(host::translateSdlKey(sdlKey(SDLK_LGUI)).has_value());
    // F12 maps to STOP in the table above, so here it is the repeat flag alone that drops it.
    // Holding STOP or Shift must count as one press.
    EXPECT_FALSE(host::translateSdlKey(sdlKey(SDLK_F12, KMOD_NONE, SDL_SCANCODE_F12, 1)).has_value());
    EXPECT_FALSE(host::translateSdlKey(sdlKey(SDLK_LSHIFT, KMOD_LSHIFT, SDL_SCANCODE_LSHIFT, 1)).has_value());
    // Character keys do repeat while held, so the repeat flag cannot be filtered out for all keys
    // alike.
    EXPECT_TRUE(host::translateSdlKey(sdlKey(SDLK_a, KMOD_NONE, SDL_SCANCODE_A, 1)).has_value());
}

}  // namespace
