#pragma once
// The PC-9801 keyboard as every front end and the key script see it: the
// scan codes of its named keys and the key that types a given character.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/keyboard_bios.h"
#include "machine/scan_codes.h"

namespace host {

// The key whose legend is this printable ASCII character (0x20..0x7E; also
// U+00A5 YEN SIGN for the ¥ key), with SHIFT set when the character is the
// key's shifted legend. Nothing for any other character.
std::optional<machine::KeyPress> keyForCharacter(char32_t ch);

// Every character typed counts as a key. The presses that type `ch`: its
// key (keyForCharacter; the full-width forms of ASCII as their narrow
// ones); for any other character its Shift-JIS bytes, handed over as an
// input method does (machine::scan::INPUT_METHOD), one press per byte: one
// for half-width kana, two for the rest. A character the machine's
// character set lacks types GETA_MARK instead. Control characters type
// nothing.
std::vector<machine::KeyPress> keysForCharacter(char32_t ch);

// 〓, the mark Japanese print puts where a character cannot be shown.
inline constexpr std::uint8_t GETA_MARK[2] = {0x81, 0xAC};

// The scan code of a named key as the key script spells it: ESC, RETURN,
// BS, TAB, SPACE, F1..F10, UP, DOWN, LEFT, RIGHT, INS, DEL, HOME, HELP,
// ROLLUP, ROLLDOWN, STOP, COPY, GRPH, CTRL, SHIFT, CAPS, KANA, XFER, NFER.
// Names are upper case.
std::optional<std::uint8_t> scanForKeyName(std::string_view name);

// Keys whose auto-repeat must not press them again and again while held:
// STOP, COPY and the shift keys.
bool isHeldKey(std::uint8_t code);

// Every key name scanForKeyName knows, in table order.
std::vector<std::string_view> keyNames();

}  // namespace host
