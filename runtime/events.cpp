/*
 * Moves key events from occurrence to handler through three state bits and a queue. Event sources
 * report through noteOccurrence, which marks the record and queues the event unless it is
 * suspended; serviceEvents later takes one event from the front and runs its handler. Occurrences
 * during that run are only remembered, and endHandlerFrame queues the event again afterwards.
 * Records, queue and handler stack live in the session and have to be changed together.
 */
#include "runtime/events.h"
#include "runtime/error_codes.h"

#include "runtime/keyboard.h"
#include "runtime/scheduler/scheduler.h"
#include "runtime/scheduler/statement_clock.h"
#include "runtime/session.h"
#include "runtime/startup.h"

namespace rt {

namespace {

EventState& events() { return session().events; }

bool isTrappableEvent(std::int16_t event) { return (event >= 1 && event <= 25) || event == 30 || event == 31; }

bool isQueued(const EventState& e, std::uint8_t event) {
    for (int i = 0; i < e.pendingCount; ++i) {
        if (e.pendingQueue[i] == event) return true;
    }
    return false;
}

// Into the queue, if it has a handler to run and is not waiting already.
void queueIfDeliverable(EventState& e, std::uint8_t event) {
    // With no duplicates, the 31 places are enough for events 1 to 31. An event without a handler
    // keeps its occurred bit, so setEventHandler can still queue it later.
    if (e.eventTable[event].handler == nullptr || isQueued(e, event)) return;
    e.pendingQueue[e.pendingCount++] = event;
    // The next statement boundary must look at the queue.
    holdCountdownForDelivery(session().scheduler);
}

// Closes the gap in place and keeps the order: 3, 7, 9 without 7 becomes 3, 9.
void removeFromQueue(EventState& e, std::uint8_t event) {
    int kept = 0;
    for (int i = 0; i < e.pendingCount; ++i) {
        if (e.pendingQueue[i] != event) e.pendingQueue[kept++] = e.pendingQueue[i];
    }
    e.pendingCount = static_cast<std::uint8_t>(kept);
}

std::uint8_t takeFromQueue(EventState& e) {
    const std::uint8_t event = e.pendingQueue[0];
    for (int i = 1; i < e.pendingCount; ++i) e.pendingQueue[i - 1] = e.pendingQueue[i];
    --e.pendingCount;
    return event;
}

void enableOne(EventState& e, std::uint8_t event) {
    EventRecord& record = e.eventTable[event];
    if ((record.state & (EVENT_ON | EVENT_SUSPENDED)) == 0) armKey(event);
    const std::uint8_t before = record.state;
    record.state = static_cast<std::uint8_t>((record.state | EVENT_ON) & ~EVENT_SUSPENDED);
    // Only a real change queues the event. Enabled from inside its own handler, state 0x07 becomes
    // 0x05 and the event is queued, so the handler can then run nested in itself; a state already
    // at 0x05 is left alone.
    if (record.state != before && (record.state & EVENT_OCCURRED) != 0) queueIfDeliverable(e, event);
}

void disableOne(EventState& e, std::uint8_t event) {
    disarmKey(event);
    // Clearing the whole state also forgets a remembered occurrence, so a later enable starts
    // afresh.
    e.eventTable[event].state = 0;
    removeFromQueue(e, event);
}

// Step 8 of the hook: the innermost handler has ended.
void endHandlerFrame(EventState& e) {
    const std::uint8_t event = e.handlerFrames[--e.handlerDepth];
    EventRecord& record = e.eventTable[event];
    // The handler may have disabled its own event; the event then stays off.
    if ((record.state & EVENT_ON) == 0) return;
    record.state = static_cast<std::uint8_t>(record.state & ~EVENT_SUSPENDED);
    if ((record.state & EVENT_OCCURRED) != 0) queueIfDeliverable(e, event);
}

void deliverNextEvent(EventState& e) {
    if (e.pendingCount == 0) return;
    const std::uint8_t event = takeFromQueue(e);
    EventRecord& record = e.eventTable[event];
    record.state = static_cast<std::uint8_t>((record.state & ~EVENT_OCCURRED) | EVENT_SUSPENDED);
    // Suspension alone does not bound the depth, since a handler can enable its own event again,
    // so this guards the write to handlerFrames.
    if (e.handlerDepth >= HANDLER_FRAMES) raiseRuntimeError(FATAL_STACK_OVERFLOW);
    const int depth = e.handlerDepth;
    e.handlerFrames[e.handlerDepth++] = event;
    // The handler may have been set to null while the event was waiting; the frame is still opened
    // and closed.
    if (record.handler != nullptr) record.handler();
    // A handler that simply returns ends as if through returnFromHandler.
    if (e.handlerDepth > depth) endHandlerFrame(e);
}

}  // namespace

void resetEvents() {
    EventState& e = events();
    e.eventTable = {};
    e.pendingCount = 0;
    attachStatementClock();
    resetKeyboard();
}

void serviceEvents() {
    EventState& e = events();
    // The plain load keeps the usual case cheap. The exchange clears the flag before the sources
    // run, so a raise during polling is kept for the next call.
    if (e.pollNeeded.load(std::memory_order_relaxed) != 0 && e.pollNeeded.exchange(0) != 0) {
        for (EventSource poll : e.sources) {
            if (poll != nullptr) poll();
        }
    }
    if (e.pendingCount == 0 || terminating()) return;
    deliverNextEvent(e);
}

void noteOccurrence(std::int16_t event) {
    if (event < 1 || event > KEY_EVENT_COUNT) return;
    EventState& e = events();
    EventRecord& record = e.eventTable[event];
    if ((record.state & (EVENT_ON | EVENT_SUSPENDED)) == 0) return;
    // Repeated presses before delivery merge into one occurrence.
    if ((record.state & EVENT_OCCURRED) != 0) return;
    record.state = static_cast<std::uint8_t>(record.state | EVENT_OCCURRED);
    if ((record.state & EVENT_SUSPENDED) != 0) return;
    queueIfDeliverable(e, static_cast<std::uint8_t>(event));
}

void setEventHandler(std::int16_t event, EventHandler handler, std::source_location where) {
    if (!isTrappableEvent(event)) raiseRuntimeError(ERROR_ILLEGAL_ARGUMENT, where);
    EventState& e = events();
    EventRecord& record = e.eventTable[event];
    record.handler = handler;
    // The exact comparison leaves out a suspended event, which endHandlerFrame will queue.
    if (record.state == (EVENT_ON | EVENT_OCCURRED)) queueIfDeliverable(e, static_cast<std::uint8_t>(event));
}

void enableEvent(std::int16_t event, std::source_location where) {
    if (event != 0 && !isTrappableEvent(event)) raiseRuntimeError(ERROR_ILLEGAL_ARGUMENT, where);
    EventState& e = events();
    if (event != 0) return enableOne(e, static_cast<std::uint8_t>(event));
    for (int n = KEY_EVENT_COUNT; n >= 1; --n) enableOne(e, static_cast<std::uint8_t>(n));
}

void disableEvent(std::int16_t event, std::source_location where) {
    if (event != 0 && !isTrappableEvent(event)) raiseRuntimeError(ERROR_ILLEGAL_ARGUMENT, where);
    EventState& e = events();
    if (event != 0) return disableOne(e, static_cast<std::uint8_t>(event));
    for (int n = KEY_EVENT_COUNT; n >= 1; --n) disableOne(e, static_cast<std::uint8_t>(n));
}

void returnFromHandler(std::source_location where) {
    EventState& e = events();
    if (e.handlerDepth == 0) raiseRuntimeError(ERROR_NO_HANDLER_ACTIVE, where);
    endHandlerFrame(e);
}

}  // namespace rt
