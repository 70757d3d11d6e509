#include "runtime/statement_clock.h"

#include <algorithm>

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

constexpr std::int64_t SERVICE_NS = HOST_SERVICE_STATEMENTS * STATEMENT_COST_NS;
// However long a host stays quiet, the countdown runs past at most this
// many services at once (it stays far inside its range).
constexpr std::int64_t MOST_SERVICES_PASSED = 1000;

// Time, input and the host's wish to quit, every HOST_SERVICE_STATEMENTS
// statements. While the host has nothing due the countdown runs straight
// past the services that would only find that out: the next one comes
// where the first due one would have.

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
    const std::int64_t quietNs = events.hostQuietUntilNs - m.clock.advancedNs();
    if (quietNs > SERVICE_NS) {
        const std::int64_t passed = std::min((quietNs - 1) / SERVICE_NS, MOST_SERVICES_PASSED);
        events.statementCountdown = events.countdownAtSync =
            static_cast<std::int32_t>(HOST_SERVICE_STATEMENTS * (passed + 1));
    }
    if (m.quitRequested() && !s.startup.terminating) endProgram();
}

}  // namespace

void syncEmulatedClock() {
    EventState& events = session().events;
    currentMachine().clock.advance(countedNs(events));
    events.countdownAtSync = events.statementCountdown;
}

void noteClockMovedOn() {
    EventState& events = session().events;
    // A waiting event holds the countdown back; the held part is what runs on.
    std::int32_t& runningOn = events.heldStatements > 0 ? events.heldStatements : events.statementCountdown;
    const std::int32_t left = events.statementCountdown + events.heldStatements;
    const std::int32_t beyond = left - ((left - 1) % HOST_SERVICE_STATEMENTS + 1);
    runningOn -= beyond;
    if (events.heldStatements == 0) events.countdownAtSync -= beyond;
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
