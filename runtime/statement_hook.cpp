/*
 * Handles what the inline hook's cheap test caught: the host is served first, then a waiting end,
 * then events.
 */
#include "runtime/statement_hook.h"

#include "runtime/events.h"
#include "runtime/scheduler/host_service.h"
#include "runtime/scheduler/scheduler.h"
#include "runtime/startup.h"

namespace rt {

void statementHookSlowPath() {
    Session& s = session();
    Scheduler& scheduler = s.scheduler;
    EventState& events = s.events;
    releaseHeldCountdown(scheduler);
    if (scheduler.statementCountdown <= 0) serviceHost(s);
    // An end asked for during a batch waits for the batch to finish; endProgram never returns, so
    // no event follows.
    if (scheduler.endWaiting && !scheduler.batchRunning) [[unlikely]]
        endProgram();
    if (events.pollNeeded.load(std::memory_order_relaxed) != 0 || events.pendingCount != 0) serviceEvents();
    // Still more waiting: the next statement comes back here.
    if (events.pendingCount != 0) holdCountdownForDelivery(scheduler);
}

}  // namespace rt
