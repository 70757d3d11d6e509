#include "runtime/numbers.h"

#include "compat/bit_cast.h"
#include "runtime/session.h"
#include "runtime/startup.h"

namespace rt {

namespace detail {
void numberError(std::uint16_t code, std::source_location where) { raiseRuntimeError(code, where); }
}  // namespace detail

float randomValue() { return randomValue(session().numbers); }

void seedRandom(double seed) {
    const std::uint64_t bits = compat::bitCast<std::uint64_t>(seed);
    const std::uint32_t hi = static_cast<std::uint32_t>(bits >> 48) & 0xFFFF;
    const std::uint32_t mid = static_cast<std::uint32_t>(bits >> 32) & 0xFFFF;
    std::uint32_t& state = session().numbers.randomState;
    state = (state & 0xFF) | ((hi ^ mid) << 8);
}

float clockSeconds() {
    // The system time's fields, put together.
    const std::int32_t hundredths = currentMachine().systemHundredths();
    // Both operands are exact singles (below 2^24), so the one division
    // rounds the quotient to nearest.
    return static_cast<float>(hundredths) / 100.0f;
}

}  // namespace rt
