#pragma once
// The function-key assignment of NEC MS-DOS (INT DCh): what the console
// delivers for f1..f10, SHIFT f1..f10 and the editing keys. 386 bytes:
// 10 entries of 16 bytes for f1..f10, 10 of 16 for SHIFT f1..f10, then 11 of
// 6 for ROLL UP, ROLL DOWN, INS, DEL, cursor up, left, right, down,
// HOME/CLR, HELP and SHIFT HOME/CLR. An entry's bytes end at its first zero.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace machine {

inline constexpr std::size_t FUNCTION_KEY_TABLE_BYTES = 386;
inline constexpr std::size_t FUNCTION_KEY_ENTRY_BYTES = 16;
inline constexpr std::size_t EDITING_KEY_ENTRY_BYTES = 6;
inline constexpr std::size_t SHIFT_FUNCTION_KEYS_OFFSET = 10 * FUNCTION_KEY_ENTRY_BYTES;
inline constexpr std::size_t EDITING_KEYS_OFFSET = 20 * FUNCTION_KEY_ENTRY_BYTES;
inline constexpr int EDITING_KEY_COUNT = 11;

using FunctionKeyTable = std::array<std::uint8_t, FUNCTION_KEY_TABLE_BYTES>;

struct FunctionKeySlot {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The entry that holds the sequence for a key as the BIOS stored it (its
// scan code in the buffer), or nothing for a key that has none. CTRL with
// an f-key has no entry in this layout.
std::optional<FunctionKeySlot> functionKeySlot(std::uint8_t storedScan);

// The assignment MS-DOS starts with, before any program changes it.
FunctionKeyTable defaultFunctionKeys();

}  // namespace machine
