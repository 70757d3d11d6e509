// The Windows window's key map: the same PC-9801 keys as the Linux window's
// for the same physical keys, and the window's own keys kept from the
// program.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/keys/win32_keys.h"
#include "host/window/sdl_keys.h"
#include "machine/scan_codes.h"
#include "sdl_key_event.h"

namespace {

namespace scan = machine::scan;

// The tests fill this by position, so the order of the fields matters: {false, false, true} is Alt
// alone.
struct Mods {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// Builds a first press with Caps Lock off. The repeat and capsLock fields keep the event's
// defaults, and a test that needs them sets them on the result.
host::Win32KeyEvent winKey(std::uint32_t virtualKey, Mods mods = {}, bool extended = false) {
    host::Win32KeyEvent event;
    // Letters and digits have their ASCII capital as virtual key, hence 'A' and '2' in the tables;
    // the other keys are given by number.
    event.virtualKey = virtualKey;
    // Tells apart keys that share a virtual key: 0x0D is Return without it and the keypad's Enter
    // with it.
    event.extended = extended;
    event.shift = mods.shift;
    event.ctrl = mods.ctrl;
    event.alt = mods.alt;
    return event;
}

// One physical key as each system reports it. What the SDL side translates to is the expected
// result, so the table holds no scan codes of its own.
struct SameKey {
    host::Win32KeyEvent windows;  // a US keyboard's WM_KEYDOWN
    SDL_KeyboardEvent onLinux;
    const char* name;
};

// The two translators must agree on the scan code and on every modifier. A key changed in one map
// has to be changed in the other, or its row fails here.
TEST(Win32Keys, TheLinuxWindowsKeysForTheSamePhysicalKeys) {
    constexpr Mods SHIFT{true}, CTRL{false, true}, ALT{false, false, true}, CTRL_ALT{false, true, true};
    // The two systems do not always describe a key alike. Windows reports Pause as 0x13 but
    // Ctrl+Pause as 0x03, where SDL keeps one key and adds the modifier. The Henkan, Muhenkan and
    // Kana rows have key code 0 on the SDL side, so only their scancode can identify them.
    const SameKey cases[] = {
        {winKey('A'), sdlKey(SDLK_a), "A"},
        {winKey('A', SHIFT), sdlKey(SDLK_a, KMOD_LSHIFT), "Shift+A"},
        {winKey('S', CTRL), sdlKey(SDLK_s, KMOD_LCTRL), "Ctrl+S"},
        {winKey('S', CTRL_ALT), sdlKey(SDLK_s, KMOD_LCTRL | KMOD_LALT), "Ctrl+Alt+S"},
        {winKey('2'), sdlKey(SDLK_2), "2"},
        {winKey('2', SHIFT), sdlKey(SDLK_2, KMOD_SHIFT), "Shift+2"},
        {winKey('0'), sdlKey(SDLK_0), "0"},
        {winKey(0xBD), sdlKey(SDLK_MINUS), "-"},
        {winKey(0xBB, SHIFT), sdlKey(SDLK_EQUALS, KMOD_SHIFT), "Shift+="},
        {winKey(0xDB), sdlKey(SDLK_LEFTBRACKET), "["},
        {winKey(0xDD), sdlKey(SDLK_RIGHTBRACKET), "]"},
        {winKey(0xDC), sdlKey(SDLK_BACKSLASH), "\\"},
        {winKey(0xBA), sdlKey(SDLK_SEMICOLON), ";"},
        {winKey(0xDE), sdlKey(SDLK_QUOTE), "'"},
        {winKey(0xC0), sdlKey(SDLK_BACKQUOTE), "`"},
        {winKey(0xBC), sdlKey(SDLK_COMMA), ","},
        {winKey(0xBE), sdlKey(SDLK_PERIOD), "."},
        {winKey(0xBF), sdlKey(SDLK_SLASH), "/"},
        {winKey(0x20), sdlKey(SDLK_SPACE), "Space"},
        {winKey(0x1B), sdlKey(SDLK_ESCAPE), "Esc"},
        {winKey(0x0D), sdlKey(SDLK_RETURN), "Return"},
        {winKey(0x0D, {}, true), sdlKey(SDLK_KP_ENTER), "keypad Enter"},
        {winKey(0x08), sdlKey(SDLK_BACKSPACE), "Backspace"},
        {winKey(0x09), sdlKey(SDLK_TAB), "Tab"},
        {winKey(0x70), sdlKey(SDLK_F1), "F1"},
        {winKey(0x74), sdlKey(SDLK_F5), "F5"},
        {winKey(0x79, SHIFT), sdlKey(SDLK_F10, KMOD_RSHIFT), "Shift+F10"},
        {winKey(0x7B), sdlKey(SDLK_F12), "F12"},
        {winKey(0x13), sdlKey(SDLK_PAUSE, KMOD_NONE, SDL_SCANCODE_PAUSE), "Pause"},
        {winKey(0x03, CTRL), sdlKey(SDLK_PAUSE, KMOD_LCTRL, SDL_SCANCODE_PAUSE), "Ctrl+Pause (Break)"},
        {winKey(0x26, {}, true), sdlKey(SDLK_UP), "Up"},
        {winKey(0x28, {}, true), sdlKey(SDLK_DOWN), "Down"},
        {winKey(0x25, {}, true), sdlKey(SDLK_LEFT), "Left"},
        {winKey(0x27, {}, true), sdlKey(SDLK_RIGHT), "Right"},
        {winKey(0x2D, {}, true), sdlKey(SDLK_INSERT), "Insert"},
        {winKey(0x2E, {}, true), sdlKey(SDLK_DELETE), "Delete"},
        {winKey(0x24, {}, true), sdlKey(SDLK_HOME), "Home"},
        {winKey(0x23, {}, true), sdlKey(SDLK_END), "End"},
        {winKey(0x21, {}, true), sdlKey(SDLK_PAGEUP), "Page Up"},
        {winKey(0x22, {}, true), sdlKey(SDLK_PAGEDOWN), "Page Down"},
        {winKey(0x2C), sdlKey(SDLK_PRINTSCREEN), "Print Screen"},
        {winKey(0x12, ALT), sdlKey(SDLK_LALT, KMOD_LALT), "Alt"},
        {winKey(0x11, CTRL, true), sdlKey(SDLK_RCTRL, KMOD_RCTRL), "right Ctrl"},
        {winKey(0x10, SHIFT), sdlKey(SDLK_LSHIFT, KMOD_LSHIFT), "Shift"},
        {winKey(0x14), sdlKey(SDLK_CAPSLOCK), "Caps Lock"},
        {winKey(0x67), sdlKey(SDLK_KP_7), "keypad 7"},
        {winKey(0x60), sdlKey(SDLK_KP_0), "keypad 0"},
        {winKey(0x6D), sdlKey(SDLK_KP_MINUS), "keypad -"},
        {winKey(0x6B), sdlKey(SDLK_KP_PLUS), "keypad +"},
        {winKey(0x6A), sdlKey(SDLK_KP_MULTIPLY), "keypad *"},
        {winKey(0x6F, {}, true), sdlKey(SDLK_KP_DIVIDE), "keypad /"},
        {winKey(0x6E), sdlKey(SDLK_KP_PERIOD), "keypad ."},
        {winKey(0x92), sdlKey(SDLK_KP_EQUALS), "keypad ="},
        {winKey(0x6C), sdlKey(SDLK_KP_COMMA), "keypad ,"},
        {winKey(0x1C), sdlKey(0, KMOD_NONE, SDL_SCANCODE_INTERNATIONAL4), "Henkan"},
        {winKey(0x1D), sdlKey(0, KMOD_NONE, SDL_SCANCODE_INTERNATIONAL5), "Muhenkan"},
        {winKey(0x15), sdlKey(0, KMOD_NONE, SDL_SCANCODE_INTERNATIONAL2), "Kana"},
    };
    for (const SameKey& c : cases) {
        const auto onLinux = host::translateSdlKey(c.onLinux);
        const auto windows = host::translateWin32Key(c.windows);
        // Both must hold a key before they are read below. Comparing the optionals alone would
        // also accept a key that neither side knows.
        ASSERT_TRUE(onLinux.has_value()) << c.name;
        ASSERT_TRUE(windows.has_value()) << c.name;
        EXPECT_EQ(windows->scan, onLinux->scan) << c.name;
        EXPECT_EQ(windows->shift, onLinux->shift) << c.name;
        EXPECT_EQ(windows->ctrl, onLinux->ctrl) << c.name;
        EXPECT_EQ(windows->grph, onLinux->grph) << c.name;
        EXPECT_EQ(windows->caps, onLinux->caps) << c.name;
    }
}

TEST(Win32Keys, TheWindowsOwnKeysAndHeldKeysAreNotPassedOn) {
    // F11, Alt+Return and Alt with the keypad's Enter. Each must be claimed by the window and also
    // refused by the translator, so that the program never sees the key that switches the screen.
    for (const host::Win32KeyEvent& event :
         {winKey(0x7A), winKey(0x0D, {false, false, true}), winKey(0x0D, {false, false, true}, true)}) {
        EXPECT_TRUE(host::isWin32FullscreenKey(event));
        EXPECT_FALSE(host::translateWin32Key(event).has_value());
    }
    // Without Alt, Return is an ordinary key for the program.
    EXPECT_FALSE(host::isWin32FullscreenKey(winKey(0x0D)));
    // Auto-repeat presses a letter again, never STOP or a shift key.
    host::Win32KeyEvent held = winKey(0x13);
    // The same held event serves three keys, with only the virtual key exchanged: Pause, then
    // Shift, then A.
    held.repeat = true;
    EXPECT_FALSE(host::translateWin32Key(held).has_value());
    held.virtualKey = 0x10;
    EXPECT_FALSE(host::translateWin32Key(held).has_value());
    held.virtualKey = 'A';
    EXPECT_TRUE(host::translateWin32Key(held).has_value());
    // Caps Lock's state comes with every key.
    host::Win32KeyEvent caps = winKey('A');
    caps.capsLock = true;
    // The state travels as a flag beside the key and does not replace the key's own translation.
    EXPECT_TRUE(host::translateWin32Key(caps)->caps);
    EXPECT_FALSE(host::translateWin32Key(winKey(0x5B)).has_value());  // the Windows key
}

TEST(Win32Keys, CharactersTypeAsTheLinuxWindowsTextInput) {
    struct Case {
        char32_t ch;
        const char* utf8;
        // True when the key press before this character already gave a PC-9801 key. The 'a' rows
        // try both values, since typing the text after a mapped key would enter the letter twice.
        bool afterMappedKey;
    };
    const Case cases[] = {{U'é', "é", false}, {U'あ', "あ", false}, {U'ｱ', "ｱ", false},
                          {U'a', "a", true},  {U'a', "a", false},   {U'😀', "😀", false}};
    for (const Case& c : cases) {
        const auto windows = host::translateWin32Character(c.ch, c.afterMappedKey);
        const auto onLinux = host::translateSdlText(c.utf8, c.afterMappedKey);
        // One character can become several key presses, as あ does with its two Shift-JIS bytes.
        // The sizes must match before the loop indexes both lists.
        ASSERT_EQ(windows.size(), onLinux.size()) << c.utf8;
        for (std::size_t i = 0; i < windows.size(); ++i) EXPECT_EQ(windows[i].scan, onLinux[i].scan) << c.utf8;
    }
    // Ctrl+letter's control characters type nothing: the key already went down.
    EXPECT_TRUE(host::translateWin32Character(0x01, false).empty());
    EXPECT_TRUE(host::translateWin32Character(0x7F, false).empty());
}

// Windows delivers a character above U+FFFF as two 16-bit units, one after the other, so the
// object has to remember the high half between calls.
TEST(Win32Keys, SurrogatePairsMakeOneCharacter) {
    host::Utf16Characters units;
    EXPECT_FALSE(units.take(0xD83D).has_value());
    // D83D gives 0x3D and DE00 gives 0x200 once their bases are taken off: 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600.
    EXPECT_EQ(units.take(0xDE00), std::optional<char32_t>(U'😀'));
    // A unit outside the surrogate range is a character by itself and comes back at once.
    EXPECT_EQ(units.take(u'あ'), std::optional<char32_t>(U'あ'));
    // The same unit completed a pair above. It gives nothing now because the high half was used up
    // there and must not be joined a second time.
    EXPECT_FALSE(units.take(0xDE00).has_value());  // a low half alone is dropped
}

}  // namespace
