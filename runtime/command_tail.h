#pragma once
// The command line's tail, as the program reads it.

#include "runtime/text.h"

namespace rt {

// The text after the program name: leading blanks skipped, lower-case
// letters upper-cased (not the second byte of a Shift-JIS character).
Text commandTail();

}  // namespace rt
