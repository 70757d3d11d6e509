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
void serviceHost(Session& s) {
    EventState& events = s.events;
    machine::Machine& m = s.machine;
    m.clock.advance(countedNs(events));
    events.statementCountdown = events.countdownAtSync = HOST_SERVICE_STATEMENTS;
    // Only a paced front end waits; a headless run comes here some twenty
    // times a frame and goes straight on.
    if (m.clock.paceFactor() > 0.0) paceToWallClock();
    // A host that said it has nothing due before a later time (headless,
    // between scripted keys) is not pumped before then.
    if (m.clock.advancedNs() >= events.hostQuietUntilNs) {
        m.pumpHost();
        machine::HostPort* host = m.host();
        events.hostQuietUntilNs = host != nullptr && detail::quietPumpsSkipped ? host->quietUntilNs(m) : 0;
    }
    if (m.quitRequested() && !s.startup.terminating) endProgram();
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
    Session& s = session();
    EventState& events = s.events;
    releaseHeldCountdown(events);
    if (events.statementCountdown <= 0) serviceHost(s);
    if (events.pollNeeded.load(std::memory_order_relaxed) != 0 || events.pendingCount != 0) serviceEvents();
    // Still more waiting: the next statement comes back here.
    if (events.pendingCount != 0) holdCountdownForDelivery(events);
}

}  // namespace rt
