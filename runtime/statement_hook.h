#pragma once
// The hook the program runs before every one of its statements: the event
// trap's sources and deliveries, and the scheduler's count of statements
// (runtime/scheduler/), which serves the host every so often.

#include <atomic>
#include <cstdint>

#include "runtime/session.h"

namespace rt {

// Out of line and cold: everything but the cheap test.
[[gnu::cold, gnu::noinline]] void statementHookSlowPath();

// When nothing has happened this is one step of the statement count and one
// look at pollNeeded. A waiting event needs no test of its own: queueing it
// cuts the countdown short (see holdCountdownForDelivery), so the next
// statement takes the slow path anyway. The count is never below 1 here, so
// the step reaching exactly zero is the test (one instruction with it).
//
// Routines that run many statements pass the session they looked up once,
// which spares the hook the look-up.
inline void statementHook(Session& s) {
    if (--s.scheduler.statementCountdown == 0 || s.events.pollNeeded.load(std::memory_order_relaxed) != 0)
        [[unlikely]] {
        statementHookSlowPath();
    }
}

inline void statementHook() { statementHook(session()); }

}  // namespace rt
