#pragma once
// Numbers: the random source, the clock, the conversions and the checked
// single-precision arithmetic the program uses.
//
// Rules for every real operation: singles round to nearest, ties to even; no
// infinity, NaN or subnormal ever escapes: a result too large raises
// run-time error 6, a single result below the smallest normal becomes +0.
// Operations that can fail take the caller's source location so that the
// error report points at the failing call.

#include <cstdint>
#include <source_location>

#include "runtime/text.h"

namespace rt {

inline constexpr std::uint32_t RANDOM_START_STATE = 327680;   // 0x050000
inline constexpr std::uint32_t RANDOM_MULTIPLIER = 16598013;  // 0xFD43FD
inline constexpr std::uint32_t RANDOM_INCREMENT = 12820163;   // 0xC39EC3

struct NumberState {
    std::uint32_t randomState = RANDOM_START_STATE;  // 24 bits
};

// ---- Random source -------------------------------------------------------
float randomValue();          // in [0, 1), a whole multiple of 2^-24
void seedRandom(double seed);

// ---- Clock ---------------------------------------------------------------
float clockSeconds();  // seconds since midnight, from the machine's system time

// ---- Conversions ---------------------------------------------------------
std::int16_t roundToInt(float x, std::source_location where = std::source_location::current());
std::int16_t roundToInt(double x, std::source_location where = std::source_location::current());
std::int32_t roundToLong(float x, std::source_location where = std::source_location::current());
std::int32_t roundToLong(double x, std::source_location where = std::source_location::current());
float floorReal(float x);
float sine(float x, std::source_location where = std::source_location::current());
float cosine(float x, std::source_location where = std::source_location::current());

// The numeric value at the front of a text; 0 when it holds no number.
double parseNumber(const Text& text, std::source_location where = std::source_location::current());

// ---- Checked arithmetic --------------------------------------------------
float addSingle(float a, float b, std::source_location where = std::source_location::current());
float subtractSingle(float a, float b, std::source_location where = std::source_location::current());
float multiplySingle(float a, float b, std::source_location where = std::source_location::current());
float divideSingle(float a, float b, std::source_location where = std::source_location::current());
double divideDouble(double a, double b, std::source_location where = std::source_location::current());
// Double to single, rounded to nearest, with the overflow and underflow rules.
float narrowToSingle(double x, std::source_location where = std::source_location::current());

}  // namespace rt
