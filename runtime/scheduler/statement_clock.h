#pragma once
// How the program's work meets emulated time: each statement costs
// STATEMENT_COST_NS, added to the machine's clock at every host service and
// whenever something reads the clock.

#include <cstdint>

#include "runtime/scheduler/scheduler.h"

namespace rt {

// Add the statements counted since the last call to the emulated clock.
void syncEmulatedClock();

// The clock moved on without statements (a wait for a key): the host
// services the countdown was running past may have something due again, so
// it goes back to the next service in the regular rhythm.
void noteClockMovedOn();

// Watch the statement count: from now on the machine's clock counts the
// statements not yet added (so every reading is exact); stop watching.
void attachStatementClock();
void detachStatementClock();

// The statements counted and not yet added to the clock, as time.
inline std::int64_t countedNs(const Scheduler& s) {
    return static_cast<std::int64_t>(s.countdownAtSync - s.statementCountdown) * STATEMENT_COST_NS;
}

}  // namespace rt
