#pragma once
// What changed between two frames of palette indexes, for formats that send
// only that part.

#include <cstdint>

#include "host/picture/picture_diff.h"

namespace host {

// The smallest rectangle holding every pixel in which `a` and `b` (width x
// height bytes each) differ; empty (width 0) when they are equal.
PixelRect changedRect(const std::uint8_t* a, const std::uint8_t* b, int width, int height);

}  // namespace host
