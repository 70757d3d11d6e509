// The page's key map: the same PC-9801 keys as the window's for the same
// physical keys, and the page's own keys kept from the program.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/keys/dom_keys.h"
#include "host/window/sdl_keys.h"
#include "machine/scan_codes.h"
#include "sdl_key_event.h"

namespace {

namespace scan = machine::scan;

// The code names the physical key, the key what it types or does. Caps lock and repeat are not
// parameters, so a test that needs them sets them on the returned event.
host::DomKeyEvent domKey(std::string code, std::string key = "", bool shift = false, bool ctrl = false,
                         bool alt = false) {
    host::DomKeyEvent event;
    event.code = std::move(code);
    event.key = std::move(key);
    event.shift = shift;
    event.ctrl = ctrl;
    event.alt = alt;
    return event;
}

// Compares field by field, so that a failure shows which part of the press differs.
void expectSamePresses(const std::vector<machine::KeyPress>& page, const std::vector<machine::KeyPress>& window,
                       const std::string& name) {
    // Guards the indexing below. ASSERT returns from this helper alone, so the caller carries on
    // with its next case.
    ASSERT_EQ(page.size(), window.size()) << name;
    for (std::size_t i = 0; i < page.size(); ++i) {
        EXPECT_EQ(page[i].scan, window[i].scan) << name;
        EXPECT_EQ(page[i].shift, window[i].shift) << name;
        EXPECT_EQ(page[i].ctrl, window[i].ctrl) << name;
        EXPECT_EQ(page[i].grph, window[i].grph) << name;
        EXPECT_EQ(page[i].caps, window[i].caps) << name;
    }
}

// The window's map gives at most one press for a key event and the page's gives a list, so an
// empty optional becomes an empty list for the comparison.
std::vector<machine::KeyPress> asPresses(const std::optional<machine::KeyPress>& press) {
    return press ? std::vector<machine::KeyPress>{*press} : std::vector<machine::KeyPress>{};
}

// One physical key press as the browser and as SDL would report it.
struct SameKey {
    host::DomKeyEvent page;  // a US keyboard's keydown
    SDL_KeyboardEvent window;
};

// Shifted rows such as Digit2 with "@" keep the unshifted SDL key code, so both sides must agree
// on the key and the shift flag rather than on the character. The page has one flag per modifier
// while SDL tells left from right, and the rows mix both sides. Ctrl+Pause reaches the page under
// the key name "Cancel", yet has to match the window's Pause with ctrl. The last three rows have
// key code 0, which leaves the window's map the scan code to go by.
TEST(DomKeys, TheWindowsKeysForTheSamePhysicalKeys) {
    const SameKey cases[] = {
        {domKey("KeyA", "a"), sdlKey(SDLK_a)},
        {domKey("KeyA", "A", true), sdlKey(SDLK_a, KMOD_LSHIFT)},
        {domKey("KeyS", "s", false, true), sdlKey(SDLK_s, KMOD_LCTRL)},
        {domKey("KeyS", "s", false, true, true), sdlKey(SDLK_s, KMOD_LCTRL | KMOD_LALT)},
        {domKey("Digit2", "2"), sdlKey(SDLK_2)},
        {domKey("Digit2", "@", true), sdlKey(SDLK_2, KMOD_SHIFT)},
        {domKey("Digit0", "0"), sdlKey(SDLK_0)},
        {domKey("Minus", "-"), sdlKey(SDLK_MINUS)},
        {domKey("Equal", "+", true), sdlKey(SDLK_EQUALS, KMOD_SHIFT)},
        {domKey("BracketLeft", "["), sdlKey(SDLK_LEFTBRACKET)},
        {domKey("BracketRight", "]"), sdlKey(SDLK_RIGHTBRACKET)},
        {domKey("Backslash", "\\"), sdlKey(SDLK_BACKSLASH)},
        {domKey("Semicolon", ";"), sdlKey(SDLK_SEMICOLON)},
        {domKey("Quote", "'"), sdlKey(SDLK_QUOTE)},
        {domKey("Backquote", "`"), sdlKey(SDLK_BACKQUOTE)},
        {domKey("Comma", ","), sdlKey(SDLK_COMMA)},
        {domKey("Period", "."), sdlKey(SDLK_PERIOD)},
        {domKey("Slash", "/"), sdlKey(SDLK_SLASH)},
        {domKey("Space", " "), sdlKey(SDLK_SPACE)},
        {domKey("Escape", "Escape"), sdlKey(SDLK_ESCAPE)},
        {domKey("Enter", "Enter"), sdlKey(SDLK_RETURN)},
        {domKey("NumpadEnter", "Enter"), sdlKey(SDLK_KP_ENTER)},
        {domKey("Backspace", "Backspace"), sdlKey(SDLK_BACKSPACE)},
        {domKey("Tab", "Tab"), sdlKey(SDLK_TAB)},
        {domKey("F1", "F1"), sdlKey(SDLK_F1)},
        {domKey("F5", "F5"), sdlKey(SDLK_F5)},
        {domKey("F10", "F10", true), sdlKey(SDLK_F10, KMOD_RSHIFT)},
        {domKey("F12", "F12"), sdlKey(SDLK_F12)},
        {domKey("Pause", "Pause"), sdlKey(SDLK_PAUSE, KMOD_NONE, SDL_SCANCODE_PAUSE)},
        {domKey("Pause", "Cancel", false, true), sdlKey(SDLK_PAUSE, KMOD_LCTRL, SDL_SCANCODE_PAUSE)},
        {domKey("ArrowUp", "ArrowUp"), sdlKey(SDLK_UP)},
        {domKey("ArrowDown", "ArrowDown"), sdlKey(SDLK_DOWN)},
        {domKey("ArrowLeft", "ArrowLeft"), sdlKey(SDLK_LEFT)},
        {domKey("ArrowRight", "ArrowRight"), sdlKey(SDLK_RIGHT)},
        {domKey("Insert", "Insert"), sdlKey(SDLK_INSERT)},
        {domKey("Delete", "Delete"), sdlKey(SDLK_DELETE)},
        {domKey("Home", "Home"), sdlKey(SDLK_HOME)},
        {domKey("End", "End"), sdlKey(SDLK_END)},
        {domKey("PageUp", "PageUp"), sdlKey(SDLK_PAGEUP)},
        {domKey("PageDown", "PageDown"), sdlKey(SDLK_PAGEDOWN)},
        {domKey("PrintScreen", "PrintScreen"), sdlKey(SDLK_PRINTSCREEN)},
        {domKey("AltLeft", "Alt", false, false, true), sdlKey(SDLK_LALT, KMOD_LALT)},
        {domKey("ControlRight", "Control", false, true), sdlKey(SDLK_RCTRL, KMOD_RCTRL)},
        {domKey("ShiftLeft", "Shift", true), sdlKey(SDLK_LSHIFT, KMOD_LSHIFT)},
        {domKey("CapsLock", "CapsLock"), sdlKey(SDLK_CAPSLOCK)},
        {domKey("Numpad7", "7"), sdlKey(SDLK_KP_7)},
        {domKey("Numpad0", "0"), sdlKey(SDLK_KP_0)},
        {domKey("NumpadSubtract", "-"), sdlKey(SDLK_KP_MINUS)},
        {domKey("NumpadAdd", "+"), sdlKey(SDLK_KP_PLUS)},
        {domKey("NumpadMultiply", "*"), sdlKey(SDLK_KP_MULTIPLY)},
        {domKey("NumpadDivide", "/"), sdlKey(SDLK_KP_DIVIDE)},
        {domKey("NumpadDecimal", "."), sdlKey(SDLK_KP_PERIOD)},
        {domKey("NumpadEqual", "="), sdlKey(SDLK_KP_EQUALS)},
        {domKey("NumpadComma", ","), sdlKey(SDLK_KP_COMMA)},
        {domKey("Convert", "Convert"), sdlKey(0, KMOD_NONE, SDL_SCANCODE_INTERNATIONAL4)},
        {domKey("NonConvert", "NonConvert"), sdlKey(0, KMOD_NONE, SDL_SCANCODE_INTERNATIONAL5)},
        {domKey("KanaMode", "KanaMode"), sdlKey(0, KMOD_NONE, SDL_SCANCODE_INTERNATIONAL2)},
    };
    for (const SameKey& c : cases) {
        const auto window = host::translateSdlKey(c.window);
        // Without this, a key that both maps dropped would compare as two empty lists and pass.
        ASSERT_TRUE(window.has_value()) << c.page.code;
        expectSamePresses(host::translateDomKey(c.page), asPresses(window), c.page.code + " " + c.page.key);
    }
}

// Caps lock travels as a flag on the press itself, beside shift and ctrl, so a letter typed with
// it on is still one press.
TEST(DomKeys, CapsLockStateComesWithEveryKey) {
    host::DomKeyEvent event = domKey("KeyA", "A");
    event.capsLock = true;
    const auto presses = host::translateDomKey(event);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_TRUE(presses[0].caps);
}

// F11 and Alt with either Enter switch the page to full screen. Both functions have to agree on
// them: a key claimed by isFullscreenKey but still translated would also reach the program as a
// key press.
TEST(DomKeys, ThePagesOwnKeysAreNotPassedOn) {
    for (const host::DomKeyEvent& event : {domKey("F11", "F11"), domKey("Enter", "Enter", false, false, true),
                                           domKey("NumpadEnter", "Enter", false, false, true)}) {
        EXPECT_TRUE(host::isFullscreenKey(event)) << event.code;
        EXPECT_TRUE(host::translateDomKey(event).empty()) << event.code;
    }
    // Alt makes the difference. Enter alone belongs to the program, and the table above expects a
    // press for it.
    EXPECT_FALSE(host::isFullscreenKey(domKey("Enter", "Enter")));
}

// The browser marks the keydowns of a held key as repeats. For these special keys and modifiers a
// repeat gives no press at all, while a letter goes on giving one press per event.
TEST(DomKeys, HeldKeysDoNotRepeatOthersDo) {
    for (const char* code : {"Pause", "F12", "PrintScreen", "ShiftLeft", "ControlLeft", "AltRight", "CapsLock"}) {
        host::DomKeyEvent event = domKey(code);
        event.repeat = true;
        EXPECT_TRUE(host::translateDomKey(event).empty()) << code;
    }
    host::DomKeyEvent letter = domKey("KeyQ", "q");
    letter.repeat = true;
    // The same flag on a letter does not suppress it, so holding Q keeps typing.
    EXPECT_EQ(host::translateDomKey(letter).size(), 1u);
}

// When the code names no key of the map, the character in the key field decides, taking the same
// path as text typed into the window.
TEST(DomKeys, AnotherKeyboardsKeyTypesItsCharacterAsTheWindowTypesText) {
    // IntlRo types a backslash on a Japanese keyboard; IntlYen the yen sign.
    const auto ro = host::translateDomKey(domKey("IntlRo", "\\"));
    // An empty list would make the index below invalid, so the test stops here instead.
    ASSERT_EQ(ro.size(), 1u);
    // The Japanese single-byte set has the yen sign at 0x5C, where ASCII has the backslash, so
    // both characters end on the one YEN key.
    EXPECT_EQ(ro[0].scan, scan::YEN);
    // The two bytes are U+00A5, the yen sign, in UTF-8.
    const auto yen = host::translateDomKey(domKey("IntlYen", "\xC2\xA5"));
    ASSERT_EQ(yen.size(), 1u);
    EXPECT_EQ(yen[0].scan, scan::YEN);
    // Every character typed counts as a key: é (no Shift-JIS form), あ (two
    // bytes), ｱ (one), as the window's text input gives them.
    for (const char* text : {"\xC3\xA9", "\xE3\x81\x82", "\xEF\xBD\xB1"}) {
        // The window's text translation is the reference here, so the page has to give the same
        // number of presses with the same scans and flags for each character.
        expectSamePresses(host::translateDomKey(domKey("Unidentified", text)), host::translateSdlText(text, false),
                          text);
        // Two empty lists would pass the comparison above, so this makes sure that the character
        // did type something.
        EXPECT_FALSE(host::translateDomKey(domKey("Unidentified", text)).empty()) << text;
    }
    // Nothing for keys that type nothing: a media key, a dead key, an
    // input method's composing, a malformed text.
    for (const host::DomKeyEvent& event : {domKey("AudioVolumeUp", "AudioVolumeUp"), domKey("Unidentified", "Dead"),
                                           domKey("Unidentified", "Process"), domKey("", "\xC3")}) {
        // "Dead", "Process" and "AudioVolumeUp" are names in the key field, not typed text, and
        // must not be spelled out letter by letter. The lone 0xC3 starts a two-byte character
        // whose second byte never comes.
        EXPECT_TRUE(host::translateDomKey(event).empty()) << event.code << " " << event.key;
    }
    // Malformed UTF-8 types nothing, as in the window: an overlong form, a
    // surrogate, a value past U+10FFFF.
    for (const char* text : {"\xE0\x81\x81", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        // Decoded carelessly, the first text would come out as U+0041, the letter A, the second as
        // U+D800 and the third as U+110000.
        EXPECT_TRUE(host::translateDomKey(domKey("Unidentified", text)).empty()) << text;
        // Checked on its own against empty, since comparing the two maps would also pass if both
        // typed the same wrong key.
        EXPECT_TRUE(host::translateSdlText(text, false).empty()) << text;
    }
}

}  // namespace
