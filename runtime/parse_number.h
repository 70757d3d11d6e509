#pragma once
// Reading a number from a text, as the command line is read.

#include "compat/source_location.h"
#include "runtime/text.h"

namespace rt {

// The numeric value at the front of a text; 0 when it holds no number.
double parseNumber(const Text& text, std::source_location where = std::source_location::current());

}  // namespace rt
