#pragma once
// The run time's message table: Shift-JIS texts keyed by 16-bit codes.

#include <cstdint>

#include "runtime/text.h"

namespace rt {

inline constexpr std::uint16_t MESSAGE_PRESS_ANY_KEY = 0x8007;
inline constexpr std::uint16_t MESSAGE_LINE_END = 0x8008;
inline constexpr std::uint16_t MESSAGE_MODULE = 0x800B;
inline constexpr std::uint16_t MESSAGE_AT_ADDRESS = 0x800C;
inline constexpr std::uint16_t MESSAGE_UNDEFINED_ERROR = 0x10FF;
inline constexpr std::uint16_t MESSAGE_LOW_LEVEL_PREFIX = 0x9AFF;

// The message key of an error code: language-level errors 1..255 are keyed
// 0x1000 + n, every other code is its own key.
std::uint16_t messageKeyOf(std::uint16_t code);

// The text of a key. A language-level key without an entry gives the text
// of 0x10FF; any other missing key gives the empty text.
Text messageText(std::uint16_t key);

// True when the table has an entry of its own for the key.
bool hasMessage(std::uint16_t key);

}  // namespace rt
