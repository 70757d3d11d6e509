#pragma once
// The keyboard BIOS's key table: which character code a key types, and what
// the BIOS keeps in its buffer for a key going down.

#include <cstdint>
#include <optional>

#include "machine/keyboard_bios.h"

namespace machine {

// The character on a main-block or keypad key, with or without SHIFT (no
// CTRL, no CAPS); 0 for a key that types no character of its own.
std::uint8_t keyLegend(std::uint8_t scan, bool shift);

// The buffer entry the BIOS stores for a key going down with the given
// shift-key state, or nothing for a key it does not store (STOP, COPY and
// codes no key sends). For INPUT_METHOD the character is the byte that
// comes with it (Keyboard::portCharacter), not known here.
std::optional<KeyEntry> biosKeyEntry(std::uint8_t scan, std::uint8_t shiftState);

}  // namespace machine
