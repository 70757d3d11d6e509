#include "runtime/statement_clock.h"

#include "runtime/events.h"
#include "runtime/pacing.h"
#include "runtime/session.h"
#include "runtime/startup.h"
#include "runtime/statement_hook.h"

namespace rt {

namespace {

std::int64_t countedNs(const EventState& events) {
    return static_cast<std::int64_t>(events.countdownAtSync - events.statementCountdown) * STATEMENT_COST_NS;
}

// What the machine's clock adds to its own time: the statements of the
// current batch, when the run in progress is on that machine.
std::int64_t pendingStatementNs(const void* machine) {
    if (!hasSession() || &currentMachine() != machine) return 0;
    return countedNs(session().events);
}

// Time, input and the host's wish to quit, every HOST_SERVICE_STATEMENTS
// statements.
void serviceHost() {
    Session& s = session();
    syncEmulatedClock();
    s.events.statementCountdown = s.events.countdownAtSync = HOST_SERVICE_STATEMENTS;
    paceToWallClock();
    s.machine.pumpHost();
    if (s.machine.quitRequested() && !s.startup.terminating) endProgram();
}

}  // namespace

void syncEmulatedClock() {
    EventState& events = session().events;
    currentMachine().clock.advance(countedNs(events));
    events.countdownAtSync = events.statementCountdown;
}

void noteFrameStart(std::int32_t frame) {
    machine::Machine& m = currentMachine();
    if (machine::HostPort* host = m.host()) host->frameStarting(m, frame);
}

void noteProgramEnding() {
    machine::Machine& m = currentMachine();
    if (machine::HostPort* host = m.host()) host->programEnding(m);
}

void attachStatementClock() {
    machine::Machine& m = currentMachine();
    m.clock.setPendingSource(pendingStatementNs, &m);
}

void detachStatementClock() {
    syncEmulatedClock();
    currentMachine().clock.setPendingSource(nullptr, nullptr);
}

void statementHookSlowPath() {
    EventState& events = session().events;
    releaseHeldCountdown(events);
    if (events.statementCountdown <= 0) serviceHost();
    serviceEvents();
    // Still more waiting: the next statement comes back here.
    if (events.pendingCount != 0) holdCountdownForDelivery(events);
}

}  // namespace rt
