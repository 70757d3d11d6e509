#pragma once
// The Windows program's front ends: its own window, or headless when asked.
// There is no terminal display.

#include "host/front_end/front_end.h"

namespace host::win32 {

FrontEndChoice frontEnds();

}  // namespace host::win32
