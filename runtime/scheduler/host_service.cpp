#include "runtime/scheduler/host_service.h"

#include <algorithm>

#include "runtime/scheduler/pacing.h"
#include "runtime/scheduler/statement_clock.h"
#include "runtime/session.h"
#include "runtime/startup.h"

namespace rt {

namespace {

constexpr std::int64_t SERVICE_NS = HOST_SERVICE_STATEMENTS * STATEMENT_COST_NS;
// However long a host stays quiet, the countdown runs past at most this
// many services at once (it stays far inside its range).
constexpr std::int64_t MOST_SERVICES_PASSED = 1000;

}  // namespace

// While the host has nothing due the countdown runs straight past the
// services that would only find that out: the next one comes where the
// first due one would have.
void serviceHost(Session& s) {
    Scheduler& scheduler = s.scheduler;
    machine::Machine& m = s.machine;
    m.clock.advance(countedNs(scheduler));
    scheduler.statementCountdown = scheduler.countdownAtSync = HOST_SERVICE_STATEMENTS;
    // Only a paced front end waits; a headless run comes here some twenty
    // times a frame and goes straight on.
    if (m.clock.paceFactor() > 0.0) paceToWallClock();
    // A host that said it has nothing due before a later time (headless,
    // between scripted keys) is not pumped before then.
    if (m.clock.advancedNs() >= scheduler.hostQuietUntilNs) {
        m.pumpHost();
        machine::HostPort* host = m.host();
        scheduler.hostQuietUntilNs = host != nullptr && detail::quietPumpsSkipped ? host->quietUntilNs(m) : 0;
    }
    const std::int64_t quietNs = scheduler.hostQuietUntilNs - m.clock.advancedNs();
    if (quietNs > SERVICE_NS) {
        const std::int64_t passed = std::min((quietNs - 1) / SERVICE_NS, MOST_SERVICES_PASSED);
        scheduler.statementCountdown = scheduler.countdownAtSync =
            static_cast<std::int32_t>(HOST_SERVICE_STATEMENTS * (passed + 1));
    }
    if (m.quitRequested() && !s.startup.terminating) endFromOutside(s);
}

void endFromOutside(Session& s) {
    if (!s.scheduler.batchRunning) endProgram();
    s.scheduler.endWaiting = true;
}

void noteFrameStart(std::int32_t frame) {
    machine::Machine& m = currentMachine();
    if (machine::HostPort* host = m.host()) host->frameStarting(m, frame);
}

void noteProgramEnding() {
    machine::Machine& m = currentMachine();
    if (machine::HostPort* host = m.host()) host->programEnding(m);
}

}  // namespace rt
