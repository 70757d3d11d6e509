#pragma once
// The hook the program runs before every one of its statements.

#include <atomic>

#include "runtime/events.h"
#include "runtime/session.h"

namespace rt {

// Out of line: everything but the cheap test.
void statementHookSlowPath();

// When nothing has happened this is one look at pollNeeded, one test of
// pendingCount and one step of the statement count.
inline void statementHook() {
    EventState& events = session().events;
    const bool hostDue = --events.statementCountdown <= 0;
    if (events.pollNeeded.load(std::memory_order_relaxed) != 0 || events.pendingCount != 0 || hostDue) [[unlikely]] {
        statementHookSlowPath();
    }
}

}  // namespace rt
