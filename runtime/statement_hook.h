#pragma once
// The hook the program runs before every one of its statements.

#include "runtime/events.h"
#include "runtime/session.h"

namespace rt {

// Out of line: everything but the cheap test.
void statementHookSlowPath();

inline void statementHook() { statementHookSlowPath(); }

}  // namespace rt
