#include "runtime/scheduler/statement_clock.h"

#include "runtime/session.h"

namespace rt {

namespace {

// What the machine's clock adds to its own time: the statements of the
// current batch, when the run in progress is on that machine.
std::int64_t pendingStatementNs(const void* machine) {
    if (!hasSession() || &currentMachine() != machine) return 0;
    return countedNs(session().scheduler);
}

}  // namespace

void syncEmulatedClock() {
    Scheduler& s = session().scheduler;
    currentMachine().clock.advance(countedNs(s));
    s.countdownAtSync = s.statementCountdown;
}

void noteClockMovedOn() {
    Scheduler& s = session().scheduler;
    // A waiting event holds the countdown back; the held part is what runs on.
    std::int32_t& runningOn = s.heldStatements > 0 ? s.heldStatements : s.statementCountdown;
    const std::int32_t left = s.statementCountdown + s.heldStatements;
    const std::int32_t beyond = left - ((left - 1) % HOST_SERVICE_STATEMENTS + 1);
    runningOn -= beyond;
    if (s.heldStatements == 0) s.countdownAtSync -= beyond;
}

void attachStatementClock() {
    machine::Machine& m = currentMachine();
    m.clock.setPendingSource(pendingStatementNs, &m);
}

void detachStatementClock() {
    syncEmulatedClock();
    currentMachine().clock.setPendingSource(nullptr, nullptr);
}

}  // namespace rt
