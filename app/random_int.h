#pragma once
// Random whole numbers from the program's one random source.

#include <cstdint>

#include "runtime/numbers.h"
#include "runtime/session.h"

namespace app {

// A random whole number from lo to hi inclusive; consumes exactly one value
// of the random source. Inline: the crawler step draws one every step.
inline std::int16_t randomInt(std::int16_t lo, std::int16_t hi) {
    const auto n = static_cast<std::int16_t>(hi - lo + 1);  // 16-bit wrap-around
    const float r = rt::randomValue(rt::session().numbers);
    // The single-precision rounding of the product is part of the behaviour:
    // for n = 40 it carries a few products up to the next whole number.
    // Plain single arithmetic gives what the checked operations would, bit
    // for bit: r is 0 or at least 2^-24 and |n| at most 32768, so the product
    // is 0 or normal and finite; f and lo are whole numbers below 2^16, so the
    // sum is exact, and never -0. It spares the checks' branches, which a
    // zero result (half of all draws of randomInt(0, 1)) would mispredict.
    const float p = r * static_cast<float>(n);
    if (lo <= hi && hi - lo < INT16_MAX && hi < INT16_MAX) {
        // Then n is hi - lo + 1 without a wrap, p is in [0, n], and
        // lo + floor(p) is at most hi + 1: the checks could only pass.
        return rt::roundToIntInRange(rt::floorNonNegative(p) + static_cast<float>(lo));
    }
    const float f = rt::floorReal(p);
    return rt::roundToInt(f + static_cast<float>(lo));
}

}  // namespace app
