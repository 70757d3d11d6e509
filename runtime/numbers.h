#pragma once
// Numbers: the random source, the clock, the conversions and the checked
// single-precision arithmetic the program uses.
//
// Rules for every real operation: singles round to nearest, ties to even; no
// infinity, NaN or subnormal ever escapes: a result too large raises
// run-time error 6, a single result below the smallest normal becomes +0.
// An operand whose exponent field is zero counts as zero. Operations that can
// fail take the caller's source location so that the error report points at
// the failing call.
//
// The arithmetic and the conversions sit in the crawler step's inner loop,
// so they are inline here; only their error paths are out of line.

#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

#include "compat/source_location.h"
#include "runtime/error_codes.h"
#include "runtime/parse_number.h"
#include "runtime/text.h"
#include "runtime/trig.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace rt {

inline constexpr std::uint32_t RANDOM_START_STATE = 327680;   // 0x050000
inline constexpr std::uint32_t RANDOM_MULTIPLIER = 16598013;  // 0xFD43FD
inline constexpr std::uint32_t RANDOM_INCREMENT = 12820163;   // 0xC39EC3
inline constexpr std::uint32_t RANDOM_STATE_MASK = 0xFFFFFF;  // 24 bits

struct NumberState {
    std::uint32_t randomState = RANDOM_START_STATE;  // 24 bits
};

// ---- Random source -------------------------------------------------------
float randomValue();  // in [0, 1), a whole multiple of 2^-24
void seedRandom(double seed);
// The same draw from a state the caller has at hand (the session's, for
// the program): the inner loop's way, without the call.
inline float randomValue(NumberState& numbers) {
    // Unsigned arithmetic wraps modulo 2^32, a multiple of 2^24, so the low
    // 24 bits come out right.
    numbers.randomState = (RANDOM_MULTIPLIER * numbers.randomState + RANDOM_INCREMENT) & RANDOM_STATE_MASK;
    return static_cast<float>(numbers.randomState) * 0x1p-24f;  // exact
}

// ---- Clock ---------------------------------------------------------------
float clockSeconds();  // seconds since midnight, from the machine's system time

// ---- Conversions ---------------------------------------------------------
std::int16_t roundToInt(float x, std::source_location where = std::source_location::current());
std::int16_t roundToInt(double x, std::source_location where = std::source_location::current());
std::int32_t roundToLong(float x, std::source_location where = std::source_location::current());
std::int32_t roundToLong(double x, std::source_location where = std::source_location::current());
float floorReal(float x);

// ---- Checked arithmetic --------------------------------------------------
float addSingle(float a, float b, std::source_location where = std::source_location::current());
float subtractSingle(float a, float b, std::source_location where = std::source_location::current());
float multiplySingle(float a, float b, std::source_location where = std::source_location::current());
float divideSingle(float a, float b, std::source_location where = std::source_location::current());
double divideDouble(double a, double b, std::source_location where = std::source_location::current());
// Double to single, rounded to nearest, with the overflow and underflow rules.
float narrowToSingle(double x, std::source_location where = std::source_location::current());

// ---- Inline definitions --------------------------------------------------
namespace detail {

// Raises the run-time error; kept out of line so the fast paths stay small.
[[noreturn, gnu::cold]] void numberError(std::uint16_t code, std::source_location where);

// Zero and subnormal values both count as zero.
template <typename Real>
inline bool isZeroReal(Real x) {
    return std::fabs(x) < std::numeric_limits<Real>::min();
}
inline bool isZeroSingle(float x) { return isZeroReal(x); }
inline bool isZeroDouble(double x) { return isZeroReal(x); }

template <typename Real>
inline Real operand(Real x) {
    return isZeroReal(x) ? Real(0) : x;
}

// A result beyond the largest finite value (infinity, or NaN) is error 6;
// one below the smallest normal becomes +0.
template <typename Real>
inline Real result(Real r, std::source_location where) {
    if (!(std::fabs(r) <= std::numeric_limits<Real>::max())) [[unlikely]]
        numberError(ERROR_OVERFLOW, where);
    return operand(r);
}

// Round to the nearest whole number, ties to even, in the value's own
// precision: adding and taking away 2^(p-1) leaves the rounding to the
// hardware, which rounds ties to even.
template <typename Real>
inline Real roundHalfEven(Real x) {
    constexpr Real BIG = Real(1) / std::numeric_limits<Real>::epsilon();  // 2^(p-1): from here up all whole
    const Real ax = std::fabs(x);
    if (!(ax < BIG)) return x;
    return std::copysign((ax + BIG) - BIG, x);
}

}  // namespace detail

inline float addSingle(float a, float b, std::source_location where) {
    return detail::result(detail::operand(a) + detail::operand(b), where);
}
inline float subtractSingle(float a, float b, std::source_location where) {
    return detail::result(detail::operand(a) - detail::operand(b), where);
}
inline float multiplySingle(float a, float b, std::source_location where) {
    return detail::result(detail::operand(a) * detail::operand(b), where);
}
inline float divideSingle(float a, float b, std::source_location where) {
    if (detail::isZeroSingle(b)) [[unlikely]]
        detail::numberError(ERROR_DIVISION_BY_ZERO, where);
    return detail::result(detail::operand(a) / b, where);
}
inline double divideDouble(double a, double b, std::source_location where) {
    if (detail::isZeroDouble(b)) [[unlikely]]
        detail::numberError(ERROR_DIVISION_BY_ZERO, where);
    return detail::result(detail::operand(a) / b, where);
}
inline float narrowToSingle(double x, std::source_location where) {
    // From the midpoint between the largest single and 2^128 up, the
    // rounding would give infinity.
    constexpr double LIMIT = 0x1.ffffffp127;
    const double v = detail::operand(x);
    if (!(v < LIMIT && v > -LIMIT)) [[unlikely]]
        detail::numberError(ERROR_OVERFLOW, where);
    return detail::result(static_cast<float>(v), where);
}

// The range test comes after the rounding: 32767.5 rounds to 32768 and fails,
// -32768.5 rounds to -32768 and passes. NaN fails every comparison. A
// subnormal rounds to zero anyway, so it needs no flushing first.
inline std::int16_t roundToInt(float x, std::source_location where) {
#if defined(__SSE__)
    // The conversion rounds as the hardware does, to nearest with ties to
    // even, in one instruction; NaN and everything beyond 32 bits come out as
    // INT_MIN, which fails the range test like any other value outside it.
    const int r = _mm_cvtss_si32(_mm_set_ss(x));
    if (static_cast<std::uint32_t>(r) + 32768u > 65535u) [[unlikely]]
        detail::numberError(ERROR_OVERFLOW, where);
    return static_cast<std::int16_t>(r);
#else
    const float r = detail::roundHalfEven(x);
    if (!(r >= -32768.0f && r <= 32767.0f)) [[unlikely]]
        detail::numberError(ERROR_OVERFLOW, where);
    return static_cast<std::int16_t>(r);
#endif
}
inline std::int16_t roundToInt(double x, std::source_location where) {
    const double r = detail::roundHalfEven(x);
    if (!(r >= -32768.0 && r <= 32767.0)) [[unlikely]]
        detail::numberError(ERROR_OVERFLOW, where);
    return static_cast<std::int16_t>(r);
}
inline std::int32_t roundToLong(float x, std::source_location where) {
    const float r = detail::roundHalfEven(x);
    if (!(r >= -0x1p31f && r < 0x1p31f)) [[unlikely]]
        detail::numberError(ERROR_OVERFLOW, where);
    return static_cast<std::int32_t>(r);
}
inline std::int32_t roundToLong(double x, std::source_location where) {
    const double r = detail::roundHalfEven(x);
    if (!(r >= -0x1p31 && r <= 2147483647.0)) [[unlikely]]
        detail::numberError(ERROR_OVERFLOW, where);
    return static_cast<std::int32_t>(r);
}

// Cut the fraction off toward zero; a negative value that was not whole then
// goes one down. The result is never -0.
inline float floorReal(float x) {
    const float v = detail::operand(x);
    if (!(std::fabs(v) < 0x1p23f)) return v;  // already whole
    const float t = static_cast<float>(static_cast<std::int32_t>(v));
    return t > v ? t - 1.0f : t;
}

// The same for a caller that knows x is +0 or normal, and below 2^23: there
// cutting the fraction off is the floor, and +0 stays +0.
inline float floorNonNegative(float x) {
    assert(x == 0.0f || (x >= std::numeric_limits<float>::min() && x < 0x1p23f));
    return static_cast<float>(static_cast<std::int32_t>(x));
}

// roundToInt for a caller that knows the result lies in the 16-bit range:
// the same rounding, without the test that could only pass.
inline std::int16_t roundToIntInRange(float x) {
#if defined(__SSE__)
    const int r = _mm_cvtss_si32(_mm_set_ss(x));
#else
    const float whole = detail::roundHalfEven(x);
    assert(whole >= -32768.0f && whole <= 32767.0f);
    const int r = static_cast<int>(whole);
#endif
    assert(r >= -32768 && r <= 32767);
    return static_cast<std::int16_t>(r);
}

}  // namespace rt
