#pragma once
// Scan codes of the PC-9801 keyboard: what the keyboard sends for each key,
// and what the keyboard BIOS keeps in the second byte of a buffer entry.

#include <cstdint>

namespace machine::scan {

// The main block, row by row.
inline constexpr std::uint8_t ESC = 0x00;
inline constexpr std::uint8_t DIGIT_1 = 0x01;  // 1..9 are 0x01..0x09, 0 is 0x0A
inline constexpr std::uint8_t DIGIT_0 = 0x0A;
inline constexpr std::uint8_t MINUS = 0x0B;
inline constexpr std::uint8_t CARET = 0x0C;
inline constexpr std::uint8_t YEN = 0x0D;
inline constexpr std::uint8_t BS = 0x0E;
inline constexpr std::uint8_t TAB = 0x0F;
inline constexpr std::uint8_t Q = 0x10;
inline constexpr std::uint8_t AT = 0x1A;
inline constexpr std::uint8_t LEFT_BRACKET = 0x1B;
inline constexpr std::uint8_t RETURN = 0x1C;
inline constexpr std::uint8_t A = 0x1D;
inline constexpr std::uint8_t S = 0x1E;
inline constexpr std::uint8_t SEMICOLON = 0x26;
inline constexpr std::uint8_t COLON = 0x27;
inline constexpr std::uint8_t RIGHT_BRACKET = 0x28;
inline constexpr std::uint8_t Z = 0x29;
inline constexpr std::uint8_t C = 0x2B;
inline constexpr std::uint8_t COMMA = 0x30;
inline constexpr std::uint8_t PERIOD = 0x31;
inline constexpr std::uint8_t SLASH = 0x32;
inline constexpr std::uint8_t UNDERSCORE = 0x33;
inline constexpr std::uint8_t SPACE = 0x34;
inline constexpr std::uint8_t XFER = 0x35;

// Editing and cursor keys.
inline constexpr std::uint8_t ROLL_UP = 0x36;
inline constexpr std::uint8_t ROLL_DOWN = 0x37;
inline constexpr std::uint8_t INS = 0x38;
inline constexpr std::uint8_t DEL = 0x39;
inline constexpr std::uint8_t UP = 0x3A;
inline constexpr std::uint8_t LEFT = 0x3B;
inline constexpr std::uint8_t RIGHT = 0x3C;
inline constexpr std::uint8_t DOWN = 0x3D;
inline constexpr std::uint8_t HOME_CLR = 0x3E;
inline constexpr std::uint8_t HELP = 0x3F;

// The numeric keypad.
inline constexpr std::uint8_t PAD_MINUS = 0x40;
inline constexpr std::uint8_t PAD_SLASH = 0x41;
inline constexpr std::uint8_t PAD_7 = 0x42;
inline constexpr std::uint8_t PAD_8 = 0x43;
inline constexpr std::uint8_t PAD_9 = 0x44;
inline constexpr std::uint8_t PAD_STAR = 0x45;
inline constexpr std::uint8_t PAD_4 = 0x46;
inline constexpr std::uint8_t PAD_5 = 0x47;
inline constexpr std::uint8_t PAD_6 = 0x48;
inline constexpr std::uint8_t PAD_PLUS = 0x49;
inline constexpr std::uint8_t PAD_1 = 0x4A;
inline constexpr std::uint8_t PAD_2 = 0x4B;
inline constexpr std::uint8_t PAD_3 = 0x4C;
inline constexpr std::uint8_t PAD_EQUALS = 0x4D;
inline constexpr std::uint8_t PAD_0 = 0x4E;
inline constexpr std::uint8_t PAD_COMMA = 0x4F;
inline constexpr std::uint8_t PAD_PERIOD = 0x50;
inline constexpr std::uint8_t NFER = 0x51;

// Special keys.
inline constexpr std::uint8_t STOP = 0x60;
inline constexpr std::uint8_t COPY = 0x61;
inline constexpr std::uint8_t F1 = 0x62;  // f1..f10 are 0x62..0x6B
inline constexpr std::uint8_t F10 = 0x6B;
inline constexpr std::uint8_t SHIFT = 0x70;
inline constexpr std::uint8_t CAPS = 0x71;
inline constexpr std::uint8_t KANA = 0x72;
inline constexpr std::uint8_t GRPH = 0x73;
inline constexpr std::uint8_t CTRL = 0x74;

// No key sends this code. An input method (the host's) hands over the
// bytes of a character no key types, each as a key of its own with this
// code and the byte as its character, as a front-end processor stores
// converted text in the key buffer.
inline constexpr std::uint8_t INPUT_METHOD = 0x7F;

// What the BIOS stores for f1..f10 with SHIFT or CTRL held, and for
// HOME/CLR with SHIFT held.
inline constexpr std::uint8_t SHIFT_F1 = 0x82;
inline constexpr std::uint8_t CTRL_F1 = 0x92;
inline constexpr std::uint8_t SHIFT_HOME_CLR = 0xAE;

}  // namespace machine::scan
