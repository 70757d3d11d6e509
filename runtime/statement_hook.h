#pragma once
// The hook the program runs before every one of its statements.

#include <atomic>
#include <cstdint>

#include "runtime/events.h"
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
// Routines that run many statements pass the event state they looked up
// once, which spares the hook the look-up.
inline void statementHook(EventState& events) {
    if (--events.statementCountdown == 0 || events.pollNeeded.load(std::memory_order_relaxed) != 0) [[unlikely]] {
        statementHookSlowPath();
    }
}

inline void statementHook() { statementHook(session().events); }

// `count` statements that do nothing but count, as an empty counted loop
// runs them: exactly `count` hooks in a row. Nothing but the slow path reads
// the countdown between two of them, so it is kept in a register and put
// back for the slow path and at the end.
inline void emptyStatements(EventState& events, std::int32_t count) {
    std::int32_t countdown = events.statementCountdown;
    for (; count > 0; --count) {
        if (--countdown == 0 || events.pollNeeded.load(std::memory_order_relaxed) != 0) [[unlikely]] {
            events.statementCountdown = countdown;
            statementHookSlowPath();
            countdown = events.statementCountdown;
        }
    }
    events.statementCountdown = countdown;
}

}  // namespace rt
