// The key table the documents print says what the web page's key map does
// (and so the window's, held against the web page's in dom_keys_test): each
// row's keys give the PC-9801 keys the row names, and every key the map
// knows by name is in some row.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys/dom_keys.h"
#include "host/keys/key_guide.h"
#include "machine/scan_codes.h"

namespace {

namespace scan = machine::scan;

constexpr std::uint8_t NOT_PASSED_ON = 0xFF;

// A key as the web page's keydown names it, and what the program gets.
struct Key {
    std::string code;
    std::uint8_t scan;
    bool alt = false;
    std::string typed = {};  // event.key, for a key known by what it types
};

const std::map<std::string_view, std::vector<Key>>& keysOfRows() {
    static const std::map<std::string_view, std::vector<Key>> rows = {
        {"letters, digits, symbols", {{"KeyA", scan::A}, {"Digit1", scan::DIGIT_1}, {"Slash", scan::SLASH}}},
        {"ESC, RETURN, BS, TAB, SPACE",
         {{"Escape", scan::ESC},
          {"Enter", scan::RETURN},
          {"NumpadEnter", scan::RETURN},
          {"Backspace", scan::BS},
          {"Tab", scan::TAB},
          {"Space", scan::SPACE}}},
        {"f1..f10",
         {{"F1", scan::F1},
          {"F2", scan::F1 + 1},
          {"F3", scan::F1 + 2},
          {"F4", scan::F1 + 3},
          {"F5", scan::F1 + 4},
          {"F6", scan::F1 + 5},
          {"F7", scan::F1 + 6},
          {"F8", scan::F1 + 7},
          {"F9", scan::F1 + 8},
          {"F10", scan::F10}}},
        {"cursor keys",
         {{"ArrowUp", scan::UP}, {"ArrowDown", scan::DOWN}, {"ArrowLeft", scan::LEFT}, {"ArrowRight", scan::RIGHT}}},
        {"INS, DEL", {{"Insert", scan::INS}, {"Delete", scan::DEL}}},
        {"HOME/CLR, HELP", {{"Home", scan::HOME_CLR}, {"End", scan::HELP}}},
        {"ROLL UP, ROLL DOWN", {{"PageUp", scan::ROLL_UP}, {"PageDown", scan::ROLL_DOWN}}},
        {"STOP", {{"Pause", scan::STOP}, {"F12", scan::STOP}}},
        {"COPY", {{"PrintScreen", scan::COPY}}},
        {"GRPH, CTRL, SHIFT, CAPS",
         {{"AltLeft", scan::GRPH},
          {"AltRight", scan::GRPH},
          {"ControlLeft", scan::CTRL},
          {"ControlRight", scan::CTRL},
          {"ShiftLeft", scan::SHIFT},
          {"ShiftRight", scan::SHIFT},
          {"CapsLock", scan::CAPS}}},
        {"XFER, NFER, KANA", {{"Convert", scan::XFER}, {"NonConvert", scan::NFER}, {"KanaMode", scan::KANA}}},
        {"keypad keys",
         {{"Numpad0", scan::PAD_0},
          {"Numpad1", scan::PAD_1},
          {"Numpad2", scan::PAD_2},
          {"Numpad3", scan::PAD_3},
          {"Numpad4", scan::PAD_4},
          {"Numpad5", scan::PAD_5},
          {"Numpad6", scan::PAD_6},
          {"Numpad7", scan::PAD_7},
          {"Numpad8", scan::PAD_8},
          {"Numpad9", scan::PAD_9},
          {"NumpadSubtract", scan::PAD_MINUS},
          {"NumpadAdd", scan::PAD_PLUS},
          {"NumpadMultiply", scan::PAD_STAR},
          {"NumpadDivide", scan::PAD_SLASH},
          {"NumpadDecimal", scan::PAD_PERIOD},
          {"NumpadEqual", scan::PAD_EQUALS},
          {"NumpadComma", scan::PAD_COMMA}}},
        // Keys of other keyboards type their characters through the input
        // method's code: あ, and é, which the PC-9801 lacks (the geta mark).
        {"any other character (kana, kanji, an accented letter)",
         {{"IntlRo", scan::INPUT_METHOD, false, "\xE3\x81\x82"},
          {"IntlBackslash", scan::INPUT_METHOD, false, "\xC3\xA9"}}},
        {"(none)", {{"F11", NOT_PASSED_ON}, {"Enter", NOT_PASSED_ON, true}, {"NumpadEnter", NOT_PASSED_ON, true}}},
    };
    return rows;
}

TEST(KeyGuide, EveryRowIsWhatTheKeyMapDoes) {
    std::set<std::string> named;
    for (const host::KeyGuideRow& row : host::keyGuide()) {
        const auto keys = keysOfRows().find(row.pc98);
        ASSERT_NE(keys, keysOfRows().end()) << "no keys to check the row '" << row.pc98 << "' with";
        for (const Key& key : keys->second) {
            host::DomKeyEvent event;
            event.code = key.code;
            event.key = key.typed;
            event.alt = key.alt;
            const std::vector<machine::KeyPress> presses = host::translateDomKey(event);
            const std::string where = std::string(row.pc98) + ": " + event.code;
            if (key.scan == NOT_PASSED_ON) {
                EXPECT_TRUE(presses.empty()) << where;
                continue;
            }
            ASSERT_FALSE(presses.empty()) << where;
            EXPECT_EQ(presses[0].scan, key.scan) << where;
            named.insert(key.code);
        }
    }
    EXPECT_EQ(keysOfRows().size(), host::keyGuide().size());
    for (const std::string_view code : host::namedDomKeys())
        EXPECT_TRUE(named.count(std::string(code))) << code << " is in the key map but in no row of the guide";
}

}  // namespace
