#pragma once
// The native program's front ends: a window where there is a display, else
// the terminal standard output is on, or headless when asked.

#include "host/front_end/front_end.h"

namespace host {

FrontEndChoice nativeFrontEnds();

}  // namespace host
