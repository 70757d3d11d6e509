/*
 * Finds PC-9801 keys from characters and from names. A character is first looked for among the key
 * legends, and one without a key goes through a shared converter to Shift-JIS and becomes one
 * press per byte. Names are looked up in a fixed table, which also gives the list of names.
 */
#include "host/keys/pc98_keys.h"

#include <array>
#include <string>
#include <utility>

#include "host/io/encoding.h"
#include "machine/key_characters.h"

namespace host {

namespace {

namespace scan = machine::scan;

// The count must match the rows: with fewer rows, the entries left over would have empty names and
// code 0. F2 to F9 are counted up from F1, so those scan codes must be consecutive.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 34> KEY_NAMES = {{
    {"ESC", scan::ESC},
    {"RETURN", scan::RETURN},
    {"BS", scan::BS},
    {"TAB", scan::TAB},
    {"SPACE", scan::SPACE},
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
    {"UP", scan::UP},
    {"DOWN", scan::DOWN},
    {"LEFT", scan::LEFT},
    {"RIGHT", scan::RIGHT},
    {"INS", scan::INS},
    {"DEL", scan::DEL},
    {"HOME", scan::HOME_CLR},
    {"HELP", scan::HELP},
    {"ROLLUP", scan::ROLL_UP},
    {"ROLLDOWN", scan::ROLL_DOWN},
    {"STOP", scan::STOP},
    {"COPY", scan::COPY},
    {"GRPH", scan::GRPH},
    {"CTRL", scan::CTRL},
    {"SHIFT", scan::SHIFT},
    {"CAPS", scan::CAPS},
    {"KANA", scan::KANA},
    {"XFER", scan::XFER},
    {"NFER", scan::NFER},
}};

}  // namespace

std::optional<machine::KeyPress> keyForCharacter(char32_t ch) {
    if (ch == U'\u00A5') ch = U'\\';  // the ¥ key types 0x5C
    if (ch < 0x20 || ch > 0x7E) return std::nullopt;
    // The main block first, so that digits and symbols come from the keys
    // a typist would use, not the keypad.
    for (bool shift : {false, true}) {
        // The unshifted pass covers the whole block before the shifted one starts, so SHIFT is set
        // only when no key here has the character unshifted.
        for (std::uint8_t code = 0; code <= scan::SPACE; ++code) {
            if (machine::keyLegend(code, shift) == ch) {
                machine::KeyPress press;
                press.scan = code;
                press.shift = shift;
                return press;
            }
        }
    }
    return std::nullopt;
}

std::vector<machine::KeyPress> keysForCharacter(char32_t ch) {
    if (ch >= 0xFF01 && ch <= 0xFF5E) {
        // U+FF21, the full-width A, becomes 0x41 and is then found as a plain key.
        ch -= 0xFEE0;
    } else if (ch == U'\u3000') {
        ch = U' ';  // the full-width space
    }
    if (const std::optional<machine::KeyPress> press = keyForCharacter(ch)) return {*press};
    // ASCII has had its turn, so what is left below 0xA0 is control characters; surrogates and
    // values past U+10FFFF are no characters either.
    if (ch < 0xA0 || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return {};
    static Converter toShiftJis(shiftJisCodesetName(), "UTF-32LE");
    // Lowest byte first whatever the host's byte order: U+3042 becomes 42 30 00 00.
    const char utf32[4] = {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8 & 0xFF),
                           static_cast<char>(ch >> 16 & 0xFF), 0};
    const std::string missing(reinterpret_cast<const char*>(GETA_MARK), sizeof GETA_MARK);
    std::string sjis = toShiftJis.convert(std::string(utf32, sizeof utf32), missing);
    // The converter outlives this call, so input left pending must not run into the next
    // character.
    toShiftJis.pending.clear();
    if (sjis.empty() || sjis.size() > 2) sjis = missing;
    std::vector<machine::KeyPress> presses;
    // U+3042 is 82 A0 in Shift-JIS: two presses, lead byte first.
    for (const char byte : sjis) {
        machine::KeyPress press;
        press.scan = scan::INPUT_METHOD;
        press.character = static_cast<std::uint8_t>(byte);
        presses.push_back(press);
    }
    return presses;
}

std::optional<std::uint8_t> scanForKeyName(std::string_view name) {
    for (const auto& [keyName, code] : KEY_NAMES) {
        if (keyName == name) return code;
    }
    return std::nullopt;
}

bool isHeldKey(std::uint8_t code) {
    // The range test relies on the shift keys' scan codes lying together from SHIFT to CTRL.
    return code == scan::STOP || code == scan::COPY || (code >= scan::SHIFT && code <= scan::CTRL);
}

std::vector<std::string_view> keyNames() {
    std::vector<std::string_view> names;
    names.reserve(std::size(KEY_NAMES));
    for (const auto& entry : KEY_NAMES) names.push_back(entry.first);
    return names;
}

}  // namespace host
