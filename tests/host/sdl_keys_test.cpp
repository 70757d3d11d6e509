// The window's key map.
#include <gtest/gtest.h>

#include "host/window/sdl_keys.h"
#include "machine/scan_codes.h"

namespace {

namespace scan = machine::scan;

SDL_KeyboardEvent keyEvent(SDL_Keycode sym, Uint16 mod = KMOD_NONE, SDL_Scancode code = SDL_SCANCODE_UNKNOWN,
                           Uint8 repeat = 0) {
    SDL_KeyboardEvent event{};
    event.type = SDL_KEYDOWN;
    event.state = SDL_PRESSED;
    event.repeat = repeat;
    event.keysym.sym = sym;
    event.keysym.mod = mod;
    event.keysym.scancode = code;
    return event;
}

struct MapCase {
    const char* name;
    SDL_KeyboardEvent event;
    std::uint8_t scan;
    bool shift, ctrl, grph;
};

TEST(SdlKeys, KeyMap) {
    const MapCase cases[] = {
        {"a", keyEvent(SDLK_a), 0x1D, false, false, false},
        {"Shift+a", keyEvent(SDLK_a, KMOD_LSHIFT), 0x1D, true, false, false},
        {"Ctrl+s", keyEvent(SDLK_s, KMOD_RCTRL), scan::S, false, true, false},
        {"Alt+Ctrl+s", keyEvent(SDLK_s, KMOD_LALT | KMOD_LCTRL), scan::S, false, true, true},
        {"Num Lock does not count", keyEvent(SDLK_c, KMOD_NUM | KMOD_LCTRL), scan::C, false, true, false},
        {"2", keyEvent(SDLK_2), 0x02, false, false, false},
        {"Shift+2", keyEvent(SDLK_2, KMOD_SHIFT), 0x02, true, false, false},
        {"@ key code", keyEvent(SDLK_AT), scan::AT, false, false, false},
        {"! key code", keyEvent(SDLK_EXCLAIM), 0x01, true, false, false},
        {"space", keyEvent(SDLK_SPACE), scan::SPACE, false, false, false},
        {"Esc", keyEvent(SDLK_ESCAPE), scan::ESC, false, false, false},
        {"Return", keyEvent(SDLK_RETURN), scan::RETURN, false, false, false},
        {"keypad Enter", keyEvent(SDLK_KP_ENTER), scan::RETURN, false, false, false},
        {"Backspace", keyEvent(SDLK_BACKSPACE), scan::BS, false, false, false},
        {"Tab", keyEvent(SDLK_TAB), scan::TAB, false, false, false},
        {"F1", keyEvent(SDLK_F1), scan::F1, false, false, false},
        {"Shift+F10", keyEvent(SDLK_F10, KMOD_RSHIFT), scan::F10, true, false, false},
        {"Up", keyEvent(SDLK_UP), scan::UP, false, false, false},
        {"Right", keyEvent(SDLK_RIGHT), scan::RIGHT, false, false, false},
        {"Insert", keyEvent(SDLK_INSERT), scan::INS, false, false, false},
        {"Delete", keyEvent(SDLK_DELETE), scan::DEL, false, false, false},
        {"Home", keyEvent(SDLK_HOME), scan::HOME_CLR, false, false, false},
        {"End", keyEvent(SDLK_END), scan::HELP, false, false, false},
        {"Page Up", keyEvent(SDLK_PAGEUP), scan::ROLL_UP, false, false, false},
        {"Page Down", keyEvent(SDLK_PAGEDOWN), scan::ROLL_DOWN, false, false, false},
        {"Pause", keyEvent(SDLK_PAUSE, KMOD_NONE, SDL_SCANCODE_PAUSE), scan::STOP, false, false, false},
        {"Ctrl+Break", keyEvent(SDLK_PAUSE, KMOD_LCTRL, SDL_SCANCODE_PAUSE), scan::STOP, false, true, false},
        {"F12", keyEvent(SDLK_F12), scan::STOP, false, false, false},
        {"Print Screen", keyEvent(SDLK_PRINTSCREEN), scan::COPY, false, false, false},
        {"Alt", keyEvent(SDLK_LALT, KMOD_LALT), scan::GRPH, false, false, true},
        {"Ctrl", keyEvent(SDLK_LCTRL, KMOD_LCTRL), scan::CTRL, false, true, false},
        {"Shift", keyEvent(SDLK_RSHIFT, KMOD_RSHIFT), scan::SHIFT, true, false, false},
        {"Caps Lock", keyEvent(SDLK_CAPSLOCK), scan::CAPS, false, false, false},
        {"keypad 7", keyEvent(SDLK_KP_7), scan::PAD_7, false, false, false},
        {"Henkan", keyEvent(0, KMOD_NONE, SDL_SCANCODE_INTERNATIONAL4), scan::XFER, false, false, false},
    };
    for (const MapCase& c : cases) {
        const auto press = host::translateSdlKey(c.event);
        ASSERT_TRUE(press.has_value()) << c.name;
        EXPECT_EQ(press->scan, c.scan) << c.name;
        EXPECT_EQ(press->shift, c.shift) << c.name;
        EXPECT_EQ(press->ctrl, c.ctrl) << c.name;
        EXPECT_EQ(press->grph, c.grph) << c.name;
    }
}

TEST(SdlKeys, CapsLockStateComesWithEveryKey) {
    const auto press = host::translateSdlKey(keyEvent(SDLK_a, KMOD_CAPS));
    ASSERT_TRUE(press.has_value());
    EXPECT_TRUE(press->caps);
}

TEST(SdlKeys, KeysTheMachineLacksAndHeldRepeats) {
    EXPECT_FALSE(host::translateSdlKey(keyEvent(SDLK_F13)).has_value());
    EXPECT_FALSE(host::translateSdlKey(keyEvent(SDLK_LGUI)).has_value());
    EXPECT_FALSE(host::translateSdlKey(keyEvent(SDLK_F12, KMOD_NONE, SDL_SCANCODE_F12, 1)).has_value());
    EXPECT_FALSE(host::translateSdlKey(keyEvent(SDLK_LSHIFT, KMOD_LSHIFT, SDL_SCANCODE_LSHIFT, 1)).has_value());
    EXPECT_TRUE(host::translateSdlKey(keyEvent(SDLK_a, KMOD_NONE, SDL_SCANCODE_A, 1)).has_value());
}

}  // namespace
