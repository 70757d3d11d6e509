// The web page's keys on the PC-9801 keyboard, as in the window, the ones
// the documents list (host/keys/key_guide.cpp). Named keys go by
// event.code; letters, digits and symbols by the US layout's unshifted
// legend of the physical key (IntlYen is the ¥ key), SHIFT as held; any
// other key types its character as the window types text: é, あ. F11 and
// Alt+Enter are the web page's full screen, not passed on.
#include "host/keys/dom_keys.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "host/io/utf8.h"
#include "host/keys/pc98_keys.h"
#include "machine/scan_codes.h"

namespace host {

namespace {

namespace scan = machine::scan;

constexpr std::array<std::pair<std::string_view, std::uint8_t>, 55> NAMED_KEYS = {{
    {"Escape", scan::ESC},
    {"Enter", scan::RETURN},
    {"NumpadEnter", scan::RETURN},
    {"Backspace", scan::BS},
    {"Tab", scan::TAB},
    {"F1", scan::F1},
    {"F2", scan::F1 + 1},
    {"F3", scan::F1 + 2},
    {"F4", scan::F1 + 3},
    {"F5", scan::F1 + 4},
    {"F6", scan::F1 + 5},
    {"F7", scan::F1 + 6},
    {"F8", scan::F1 + 7},
    {"F9", scan::F1 + 8},
    {"F10", scan::F10},
    {"F12", scan::STOP},
    {"Pause", scan::STOP},
    {"ArrowUp", scan::UP},
    {"ArrowDown", scan::DOWN},
    {"ArrowLeft", scan::LEFT},
    {"ArrowRight", scan::RIGHT},
    {"Insert", scan::INS},
    {"Delete", scan::DEL},
    {"Home", scan::HOME_CLR},
    {"End", scan::HELP},
    {"PageUp", scan::ROLL_UP},
    {"PageDown", scan::ROLL_DOWN},
    {"PrintScreen", scan::COPY},
    {"AltLeft", scan::GRPH},
    {"AltRight", scan::GRPH},
    {"ControlLeft", scan::CTRL},
    {"ControlRight", scan::CTRL},
    {"ShiftLeft", scan::SHIFT},
    {"ShiftRight", scan::SHIFT},
    {"CapsLock", scan::CAPS},
    {"Numpad0", scan::PAD_0},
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
    {"NumpadComma", scan::PAD_COMMA},
    {"Convert", scan::XFER},
    {"NonConvert", scan::NFER},
    {"KanaMode", scan::KANA},
}};

// The unshifted legend of the US layout's key in that place.
constexpr std::array<std::pair<std::string_view, char32_t>, 13> SYMBOL_KEYS = {{
    {"Minus", U'-'},
    {"Equal", U'='},
    {"BracketLeft", U'['},
    {"BracketRight", U']'},
    {"Backslash", U'\\'},
    {"Semicolon", U';'},
    {"Quote", U'\''},
    {"Backquote", U'`'},
    {"Comma", U','},
    {"Period", U'.'},
    {"Slash", U'/'},
    {"Space", U' '},
    {"IntlYen", U'\u00A5'},
}};

template <class Table>
auto lookUp(const Table& table, std::string_view name) -> std::optional<typename Table::value_type::second_type> {
    for (const auto& [entryName, value] : table) {
        if (entryName == name) return value;
    }
    return std::nullopt;
}

// The legend of a letter, digit or symbol key, by its place.
std::optional<char32_t> legendOfPlace(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        return static_cast<char32_t>(code[3] - 'A' + 'a');
    }
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
        return static_cast<char32_t>(code[5]);
    }
    return lookUp(SYMBOL_KEYS, code);
}

// The one character a UTF-8 text holds, or nothing when it holds more,
// fewer or a malformed one. (A DOM key value is a character or a name.)
std::optional<char32_t> singleCharacter(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const Utf8Character c = decodeUtf8(text);
    if (c.status != Utf8Character::Status::Whole || c.length != text.size()) return std::nullopt;
    return c.code;
}

}  // namespace

std::vector<std::string_view> namedDomKeys() {
    std::vector<std::string_view> codes;
    codes.reserve(std::size(NAMED_KEYS));
    for (const auto& entry : NAMED_KEYS) codes.push_back(entry.first);
    return codes;
}

bool isFullscreenKey(const DomKeyEvent& event) {
    return event.code == "F11" || (event.alt && (event.code == "Enter" || event.code == "NumpadEnter"));
}

std::vector<machine::KeyPress> translateDomKey(const DomKeyEvent& event) {
    if (isFullscreenKey(event)) return {};
    machine::KeyPress press;
    if (const std::optional<std::uint8_t> code = lookUp(NAMED_KEYS, event.code)) {
        if (event.repeat && isHeldKey(*code)) return {};
        press.scan = *code;
        press.shift = event.shift;
    } else if (const std::optional<char32_t> legend = legendOfPlace(event.code)) {
        const std::optional<machine::KeyPress> key = keyForCharacter(*legend);
        if (!key) return {};
        press = *key;
        press.shift = press.shift || event.shift;
    } else if (const std::optional<char32_t> typed = singleCharacter(event.key)) {
        // A key of some other keyboard: what it types.
        return keysForCharacter(*typed);
    } else {
        return {};
    }
    press.ctrl = event.ctrl;
    press.grph = event.alt;
    press.caps = event.capsLock;
    return {press};
}

}  // namespace host
