#include "app/random_int.h"

#include "runtime/numbers.h"

namespace app {

std::int16_t randomInt(std::int16_t lo, std::int16_t hi) {
    const auto n = static_cast<std::int16_t>(hi - lo + 1);  // 16-bit wrap-around
    const float r = rt::randomValue();
    // The single-precision rounding of the product is part of the behaviour:
    // for n = 40 it carries a few products up to the next whole number.
    const float p = rt::multiplySingle(r, static_cast<float>(n));
    const float f = rt::floorReal(p);
    return rt::roundToInt(rt::addSingle(f, static_cast<float>(lo)));
}

}  // namespace app
