// Sine and cosine of a single angle: the angle is reduced by a whole multiple
// of pi/2 in double precision, the remainder goes through a double
// polynomial, and the result is rounded to single once.

#include <cstdint>

#include "runtime/numbers.h"

namespace rt {

namespace {

constexpr float SMALL_ANGLE = 0x1p-11f;  // below this, sin x = x and cos x = 1
constexpr float ANGLE_LIMIT = 0x1p27f;
constexpr double TWO_OVER_PI = 0x1.45f306dc9c883p-1;
// pi/2 in three parts. The first two have 25 significant bits, so a multiple
// n < 2^27 of either is exact and the first subtraction loses nothing; the
// third carries the rest to well past double precision.
constexpr double HALF_PI_1 = 0x1.921fb5p+0;
constexpr double HALF_PI_2 = 0x1.110b46p-26;
constexpr double HALF_PI_3 = 0x1.1a62633145c07p-54;
constexpr double ROUNDING_SHIFT = 0x1.8p52;

struct Reduced {
    double remainder;  // within about pi/4 of zero
    std::uint32_t quadrant;
};

inline Reduced reduce(float angle) {
    const double a = angle;
    const double n = (a * TWO_OVER_PI + ROUNDING_SHIFT) - ROUNDING_SHIFT;
    double r = a - n * HALF_PI_1;
    r -= n * HALF_PI_2;
    r -= n * HALF_PI_3;
    return {r, static_cast<std::uint32_t>(static_cast<std::int32_t>(n))};
}

// Taylor series to the 11th and 12th powers: on |r| <= pi/4 their error is
// below 1e-11 relative, far inside half a single ulp.
inline double sinePolynomial(double r) {
    const double z = r * r;
    return r + r * z *
                   (-1.0 / 6 +
                    z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800)))));
}
inline double cosinePolynomial(double r) {
    const double z = r * r;
    return 1.0 +
           z * (-1.0 / 2 +
                z * (1.0 / 24 +
                     z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800 + z * (1.0 / 479001600))))));
}

// sin(q * pi/2 + r) for the quadrant q.
inline double onQuadrant(const Reduced& reduced) {
    const double r = reduced.remainder;
    switch (reduced.quadrant & 3) {
        case 0: return sinePolynomial(r);
        case 1: return cosinePolynomial(r);
        case 2: return -sinePolynomial(r);
        default: return -cosinePolynomial(r);
    }
}

}  // namespace

float sine(float x, std::source_location where) {
    const float ax = x < 0 ? -x : x;
    if (!(ax < ANGLE_LIMIT)) [[unlikely]] detail::numberError(ERROR_ILLEGAL_ARGUMENT, where);
    if (ax < SMALL_ANGLE) return detail::operand(x);
    const float s = static_cast<float>(onQuadrant(reduce(ax)));
    return x < 0 ? -s : s;
}

float cosine(float x, std::source_location where) {
    const float ax = x < 0 ? -x : x;
    if (!(ax < ANGLE_LIMIT)) [[unlikely]] detail::numberError(ERROR_ILLEGAL_ARGUMENT, where);
    if (ax < SMALL_ANGLE) return 1.0f;
    Reduced reduced = reduce(ax);
    ++reduced.quadrant;  // cos x = sin(x + pi/2)
    return static_cast<float>(onQuadrant(reduced));
}

}  // namespace rt
