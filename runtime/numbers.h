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

#include <bit>
#include <cstdint>
#include <source_location>

#include "runtime/text.h"

namespace rt {

inline constexpr std::uint32_t RANDOM_START_STATE = 327680;   // 0x050000
inline constexpr std::uint32_t RANDOM_MULTIPLIER = 16598013;  // 0xFD43FD
inline constexpr std::uint32_t RANDOM_INCREMENT = 12820163;   // 0xC39EC3
inline constexpr std::uint32_t RANDOM_STATE_MASK = 0xFFFFFF;  // 24 bits

inline constexpr std::uint16_t ERROR_SYNTAX = 2;
inline constexpr std::uint16_t ERROR_ILLEGAL_ARGUMENT = 5;
inline constexpr std::uint16_t ERROR_OVERFLOW = 6;
inline constexpr std::uint16_t ERROR_DIVISION_BY_ZERO = 11;
inline constexpr std::uint16_t ERROR_TYPE_MISMATCH = 13;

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

// ---- Inline definitions --------------------------------------------------
namespace detail {

// Raises the run-time error; kept out of line so the fast paths stay small.
[[noreturn, gnu::cold]] void numberError(std::uint16_t code, std::source_location where);

// The bit layout of each precision.
template <typename Real>
struct Layout;
template <>
struct Layout<float> {
    using Bits = std::uint32_t;
    static constexpr Bits EXPONENT = 0x7F800000u;
    static constexpr Bits EXPONENT_ONE = 0x00800000u;  // the lowest step of the exponent field
    static constexpr float WHOLE_FROM = 0x1p23f;       // from here up every value is whole
};
template <>
struct Layout<double> {
    using Bits = std::uint64_t;
    static constexpr Bits EXPONENT = 0x7FF0000000000000ull;
    static constexpr Bits EXPONENT_ONE = 0x0010000000000000ull;
    static constexpr double WHOLE_FROM = 0x1p52;
};

template <typename Real>
inline bool isZeroReal(Real x) {
    using L = Layout<Real>;
    return (std::bit_cast<typename L::Bits>(x) & L::EXPONENT) == 0;
}
inline bool isZeroSingle(float x) { return isZeroReal(x); }
inline bool isZeroDouble(double x) { return isZeroReal(x); }

template <typename Real>
inline Real operand(Real x) {
    return isZeroReal(x) ? Real(0) : x;
}

// A result with the exponent field 0 (zero or subnormal) becomes +0; one with
// the field all ones (overflow to infinity, or NaN) is error 6. One unsigned
// compare catches both.
template <typename Real>
inline Real result(Real r, std::source_location where) {
    using L = Layout<Real>;
    const typename L::Bits e = std::bit_cast<typename L::Bits>(r) & L::EXPONENT;
    if (static_cast<typename L::Bits>(e - L::EXPONENT_ONE) >= L::EXPONENT - L::EXPONENT_ONE) [[unlikely]] {
        if (e == 0) return Real(0);
        numberError(ERROR_OVERFLOW, where);
    }
    return r;
}

// Round to the nearest whole number, ties to even, in the value's own
// precision: adding and taking away 2^(p-1) leaves the rounding to the
// hardware, which rounds ties to even.
template <typename Real>
inline Real roundHalfEven(Real x) {
    constexpr Real BIG = Layout<Real>::WHOLE_FROM;
    const Real ax = x < 0 ? -x : x;
    if (!(ax < BIG)) return x;
    const Real r = (ax + BIG) - BIG;
    return x < 0 ? -r : r;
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
    if (detail::isZeroSingle(b)) [[unlikely]] detail::numberError(ERROR_DIVISION_BY_ZERO, where);
    return detail::result(detail::operand(a) / b, where);
}
inline double divideDouble(double a, double b, std::source_location where) {
    if (detail::isZeroDouble(b)) [[unlikely]] detail::numberError(ERROR_DIVISION_BY_ZERO, where);
    return detail::result(detail::operand(a) / b, where);
}
inline float narrowToSingle(double x, std::source_location where) {
    // From the midpoint between the largest single and 2^128 up, the
    // rounding would give infinity.
    constexpr double LIMIT = 0x1.ffffffp127;
    const double v = detail::operand(x);
    if (!(v < LIMIT && v > -LIMIT)) [[unlikely]] detail::numberError(ERROR_OVERFLOW, where);
    return detail::result(static_cast<float>(v), where);
}

// The range test comes after the rounding: 32767.5 rounds to 32768 and fails,
// -32768.5 rounds to -32768 and passes. NaN fails every comparison.
inline std::int16_t roundToInt(float x, std::source_location where) {
    const float r = detail::roundHalfEven(detail::operand(x));
    if (!(r >= -32768.0f && r <= 32767.0f)) [[unlikely]] detail::numberError(ERROR_OVERFLOW, where);
    return static_cast<std::int16_t>(r);
}
inline std::int16_t roundToInt(double x, std::source_location where) {
    const double r = detail::roundHalfEven(detail::operand(x));
    if (!(r >= -32768.0 && r <= 32767.0)) [[unlikely]] detail::numberError(ERROR_OVERFLOW, where);
    return static_cast<std::int16_t>(r);
}
inline std::int32_t roundToLong(float x, std::source_location where) {
    const float r = detail::roundHalfEven(detail::operand(x));
    if (!(r >= -0x1p31f && r < 0x1p31f)) [[unlikely]] detail::numberError(ERROR_OVERFLOW, where);
    return static_cast<std::int32_t>(r);
}
inline std::int32_t roundToLong(double x, std::source_location where) {
    const double r = detail::roundHalfEven(detail::operand(x));
    if (!(r >= -0x1p31 && r <= 2147483647.0)) [[unlikely]] detail::numberError(ERROR_OVERFLOW, where);
    return static_cast<std::int32_t>(r);
}

// Cut the fraction off toward zero; a negative value that was not whole then
// goes one down. The result is never -0.
inline float floorReal(float x) {
    const float v = detail::operand(x);
    const float av = v < 0 ? -v : v;
    if (!(av < detail::Layout<float>::WHOLE_FROM)) return v;  // already whole
    const float t = static_cast<float>(static_cast<std::int32_t>(v));
    return t > v ? t - 1.0f : t;
}

}  // namespace rt
