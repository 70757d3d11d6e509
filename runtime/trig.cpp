// Sine and cosine of a single angle: the angle is reduced by a whole multiple
// of pi/2 in double precision, the remainder goes through a double
// polynomial, and the result is rounded to single once.

#include <cstdint>

#include "compat/bit_cast.h"
#include "runtime/numbers.h"
#include "runtime/trig.h"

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
    double remainder;        // within about pi/4 of zero
    std::uint64_t quadrant;  // only the low two bits count
};

inline Reduced reduce(float angle) {
    const double a = angle;
    // The shift leaves the nearest whole number in the low bits.
    const double shifted = a * TWO_OVER_PI + ROUNDING_SHIFT;
    const double n = shifted - ROUNDING_SHIFT;
    double r = a - n * HALF_PI_1;
    r -= n * HALF_PI_2;
    r -= n * HALF_PI_3;
    return {r, compat::bitCast<std::uint64_t>(shifted)};
}

// Near-minimax polynomials on |r| <= 0.79, fitted to sin r / r and cos r:
// relative error below 3e-11, far inside half a single ulp.
constexpr double S1 = -0x1.55555554523bfp-3;
constexpr double S2 = 0x1.11110dd2a633fp-7;
constexpr double S3 = -0x1.a013814533806p-13;
constexpr double S4 = 0x1.6db1afe0ba73fp-19;
constexpr double C1 = 0x1.55555554fede4p-5;
constexpr double C2 = -0x1.6c16bf41da972p-10;
constexpr double C3 = 0x1.a015aae9d74b4p-16;
constexpr double C4 = -0x1.251c0ff25acdfp-22;

struct SineAndCosine {
    std::uint32_t angleBits = 0xFFFFFFFFu;  // a NaN: no angle gets this far
    float sine = 0;
    float cosine = 0;
};

// The program asks for the cosine and then the sine of the same heading, so
// one reduction serves both: the last pair is kept.
thread_local SineAndCosine lastPair;

inline const SineAndCosine& sineAndCosineOf(float ax) {
    const auto bits = compat::bitCast<std::uint32_t>(ax);
    if (bits != lastPair.angleBits) {
        const Reduced reduced = reduce(ax);
        const double r = reduced.remainder;
        // Estrin's scheme: shorter chains of dependent operations than Horner's.
        const double z = r * r;
        const double z2 = z * z;
        const double s = r + (r * z) * ((S1 + z * S2) + z2 * (S3 + z * S4));
        const double c = (1.0 + z * (-0.5 + z * C1)) + (z2 * z) * ((C2 + z * C3) + z2 * C4);
        // sin(q * pi/2 + r) by quadrant; a table, not a branch, since a
        // heading's quadrant changes too irregularly to be predicted.
        const double byQuadrant[4] = {s, c, -s, -c};
        lastPair.angleBits = bits;
        lastPair.sine = static_cast<float>(byQuadrant[reduced.quadrant & 3]);
        lastPair.cosine = static_cast<float>(byQuadrant[(reduced.quadrant + 1) & 3]);
    }
    return lastPair;
}

inline float magnitude(float x) { return x < 0 ? -x : x; }

}  // namespace

float sine(float x, std::source_location where) {
    const float ax = magnitude(x);
    if (!(ax < ANGLE_LIMIT)) [[unlikely]]
        detail::numberError(ERROR_ILLEGAL_ARGUMENT, where);
    if (ax < SMALL_ANGLE) [[unlikely]]
        return detail::operand(x);
    // Odd: worked on |x|, then given the sign of x.
    const float s = sineAndCosineOf(ax).sine;
    return compat::bitCast<float>(compat::bitCast<std::uint32_t>(s) ^
                                  (compat::bitCast<std::uint32_t>(x) & 0x80000000u));
}

float cosine(float x, std::source_location where) {
    const float ax = magnitude(x);
    if (!(ax < ANGLE_LIMIT)) [[unlikely]]
        detail::numberError(ERROR_ILLEGAL_ARGUMENT, where);
    if (ax < SMALL_ANGLE) [[unlikely]]
        return 1.0f;
    return sineAndCosineOf(ax).cosine;
}

}  // namespace rt
