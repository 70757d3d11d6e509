#pragma once
// Random whole numbers from the program's one random source.

#include <cstdint>

namespace app {

// A random whole number from lo to hi inclusive; consumes exactly one value
// of the random source.
std::int16_t randomInt(std::int16_t lo, std::int16_t hi);

}  // namespace app
