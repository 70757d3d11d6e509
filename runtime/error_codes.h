#pragma once
// Every error code the run time and the program raise, named once. The
// message table keys language-level errors 1..255 as 0x1000 + n; fatal
// (0x90nn) and start-up (0x98nn) codes are their own keys.

#include <array>
#include <cstdint>

namespace rt {

// Language-level errors.
inline constexpr std::uint16_t ERROR_SYNTAX = 2;             // a coded number form cut short
inline constexpr std::uint16_t ERROR_NO_HANDLER_ACTIVE = 3;  // returnFromHandler outside a handler
inline constexpr std::uint16_t ERROR_ILLEGAL_ARGUMENT = 5;
inline constexpr std::uint16_t ERROR_OVERFLOW = 6;
inline constexpr std::uint16_t ERROR_OUT_OF_MEMORY = 7;
inline constexpr std::uint16_t ERROR_INDEX_RANGE = 9;  // index or table size out of range
inline constexpr std::uint16_t ERROR_DIVISION_BY_ZERO = 11;
inline constexpr std::uint16_t ERROR_TYPE_MISMATCH = 13;
inline constexpr std::uint16_t ERROR_STRING_SPACE = 14;        // text storage full
inline constexpr std::uint16_t ERROR_STRING_TOO_COMPLEX = 16;  // text expression too complex

// The message key of a language-level error.
constexpr std::uint16_t languageMessageKey(std::uint16_t code) { return static_cast<std::uint16_t>(0x1000 + code); }

// Fatal errors.
inline constexpr std::uint16_t FATAL_STACK_OVERFLOW = 0x9007;

// Start-up failures: reported without the module line, and the ordinary
// restore steps are skipped.
inline constexpr std::uint16_t STARTUP_FIRST_CODE = 0x9800;
inline constexpr std::uint16_t STARTUP_DOS_TOO_OLD = 0x9800;
inline constexpr std::uint16_t STARTUP_NO_MEMORY = 0x9802;
inline constexpr std::uint16_t STARTUP_MEMORY_CHAIN_DESTROYED = 0x9803;
inline constexpr std::uint16_t STARTUP_HEAP_INVALID = 0x9804;

// Every code the program can raise (the text-storage errors have messages
// but nothing here raises them).
inline constexpr std::array RAISED_CODES{
    ERROR_SYNTAX,         ERROR_NO_HANDLER_ACTIVE, ERROR_ILLEGAL_ARGUMENT, ERROR_OVERFLOW,
    ERROR_OUT_OF_MEMORY,  ERROR_INDEX_RANGE,       ERROR_DIVISION_BY_ZERO, ERROR_TYPE_MISMATCH,
    FATAL_STACK_OVERFLOW, STARTUP_DOS_TOO_OLD,     STARTUP_NO_MEMORY,      STARTUP_MEMORY_CHAIN_DESTROYED,
    STARTUP_HEAP_INVALID,
};

}  // namespace rt
