#include "machine/key_characters.h"

#include <array>

#include "machine/scan_codes.h"

namespace machine {

namespace {

// Scan codes 0x00..0x34, the main block; 0 where a key types no character.
// The PC-9801 legends: SHIFT+^ is `, SHIFT+@ is ~, the key left of BS is ¥
// (0x5C in the PC-9801's character set), and the key right of / types _
// with or without SHIFT; SHIFT+0 has no legend of its own and stays 0.
// clang-format off
constexpr std::array<char, 0x35> PLAIN = {
    0x1B, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '^', '\\', 0x08, 0x09,
    'q',  'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '@', '[', 0x0D,
    'a',  's', 'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', ':', ']',
    'z',  'x', 'c', 'v', 'b', 'n', 'm', ',', '.', '/', '_', ' ',
};
// clang-format on
// clang-format off
constexpr std::array<char, 0x35> SHIFTED = {
    0x1B, '!', '"', '#', '$', '%', '&', '\'', '(', ')', '0', '=', '`', '|', 0x08, 0x09,
    'Q',  'W', 'E', 'R', 'T', 'Y', 'U', 'I',  'O', 'P', '~', '{', 0x0D,
    'A',  'S', 'D', 'F', 'G', 'H', 'J', 'K',  'L', '+', '*', '}',
    'Z',  'X', 'C', 'V', 'B', 'N', 'M', '<',  '>', '?', '_', ' ',
};
// clang-format on
// Scan codes 0x40..0x50, the keypad, the same with or without SHIFT.
constexpr std::array<char, 0x11> KEYPAD = {
    '-', '/', '7', '8', '9', '*', '4', '5', '6', '+', '1', '2', '3', '=', '0', ',', '.',
};

bool isLetter(std::uint8_t ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// CTRL with a key of the main block: the control codes 00h..1Fh where the
// key's legend has one, the plain character otherwise.
std::uint8_t controlCode(std::uint8_t plain) {
    if (isLetter(plain)) return static_cast<std::uint8_t>(plain & 0x1F);
    switch (plain) {
        case '@': return 0x00;
        case '[': return 0x1B;
        case '\\': return 0x1C;
        case ']': return 0x1D;
        case '^': return 0x1E;
        case '_': return 0x1F;
        default: return plain;
    }
}

// The codes the BIOS gives the editing keys; the console translates these
// keys through the function-key assignment in any case.
std::uint8_t editingCharacter(std::uint8_t scan) {
    switch (scan) {
        case scan::DEL: return 0x7F;
        case scan::UP: return 0x0B;
        case scan::LEFT: return 0x08;
        case scan::RIGHT: return 0x0C;
        case scan::DOWN: return 0x0A;
        case scan::HOME_CLR: return 0x1E;
        default: return 0x00;
    }
}

}  // namespace

std::uint8_t keyLegend(std::uint8_t scan, bool shift) {
    if (scan < PLAIN.size()) return static_cast<std::uint8_t>(shift ? SHIFTED[scan] : PLAIN[scan]);
    if (scan >= scan::PAD_MINUS && scan <= scan::PAD_PERIOD) {
        return static_cast<std::uint8_t>(KEYPAD[scan - scan::PAD_MINUS]);
    }
    return 0;
}

std::optional<KeyEntry> biosKeyEntry(std::uint8_t scan, std::uint8_t shiftState) {
    const bool shift = (shiftState & SHIFT_STATE_SHIFT) != 0;
    const bool ctrl = (shiftState & SHIFT_STATE_CTRL) != 0;
    if (scan < PLAIN.size()) {
        std::uint8_t ch = keyLegend(scan, shift);
        if ((shiftState & SHIFT_STATE_CAPS) != 0 && isLetter(ch)) ch ^= 0x20;
        if (ctrl) ch = controlCode(keyLegend(scan, false));
        return KeyEntry{ch, scan};
    }
    if (scan >= scan::PAD_MINUS && scan <= scan::PAD_PERIOD) return KeyEntry{keyLegend(scan, false), scan};
    if (scan >= scan::F1 && scan <= scan::F10) {
        const std::uint8_t index = static_cast<std::uint8_t>(scan - scan::F1);
        if (ctrl) return KeyEntry{0x00, static_cast<std::uint8_t>(scan::CTRL_F1 + index)};
        if (shift) return KeyEntry{0x00, static_cast<std::uint8_t>(scan::SHIFT_F1 + index)};
        return KeyEntry{0x00, scan};
    }
    if (scan == scan::HOME_CLR && shift) return KeyEntry{0x1A, scan::SHIFT_HOME_CLR};
    if (scan >= scan::XFER && scan <= scan::HELP) return KeyEntry{editingCharacter(scan), scan};
    // The shift and lock keys and NFER are stored without a character, so
    // that the console skips them.
    if (scan == scan::NFER || (scan >= scan::SHIFT && scan <= scan::CTRL)) return KeyEntry{0x00, scan};
    // Its character comes with it from the input method.
    if (scan == scan::INPUT_METHOD) return KeyEntry{0x00, scan};
    return std::nullopt;
}

}  // namespace machine
