#pragma once
// Numbers: the random source, the clock and the conversions.

namespace rt {

struct NumberState {};

}  // namespace rt
