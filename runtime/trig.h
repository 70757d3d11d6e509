#pragma once
// Sine and cosine of singles, accurate to single precision.

#include "compat/source_location.h"

namespace rt {

float sine(float x, std::source_location where = std::source_location::current());
float cosine(float x, std::source_location where = std::source_location::current());

}  // namespace rt
