#pragma once
// The key poll and the event trap. The statement hook itself, which the
// program runs before every statement, is in runtime/statement_hook.h.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "compat/source_location.h"
#include "runtime/text.h"

namespace rt {

using EventHandler = void (*)();
// A poll routine of one event source, run by the statement hook.
using EventSource = void (*)();

// Key events: 1..10 f1..f10, 11..14 cursor up, left, right, down, 15..25
// keys a program assigns, 30 STOP, 31 HELP. 26..29 belong to no key.
inline constexpr std::int16_t STOP_EVENT = 30;
inline constexpr std::int16_t HELP_EVENT = 31;
inline constexpr int KEY_EVENT_COUNT = 31;
inline constexpr int EVENT_SOURCE_SLOTS = 7;
inline constexpr int KEYBOARD_SOURCE_SLOT = 6;  // the seventh place

// The state bits of an event record.
inline constexpr std::uint8_t EVENT_ON = 0x01;
inline constexpr std::uint8_t EVENT_SUSPENDED = 0x02;  // its handler is running
inline constexpr std::uint8_t EVENT_OCCURRED = 0x04;   // an occurrence is remembered

// The stack has room for this many handler calls inside one another.
inline constexpr int HANDLER_FRAMES = 32;

// The statement hook counts statements down from this many between two
// services of the host (clock, input): about a millisecond of emulated time.
inline constexpr std::int32_t HOST_SERVICE_STATEMENTS = 263;

struct EventRecord {
    std::uint8_t state = 0;
    EventHandler handler = nullptr;
};

struct EventState {
    std::array<EventRecord, KEY_EVENT_COUNT + 1> eventTable{};  // by event number; [0] unused
    std::array<std::uint8_t, KEY_EVENT_COUNT> pendingQueue{};   // first in, first out
    std::uint8_t pendingCount = 0;
    // Raised by the keyboard's interrupt side when it has something for the
    // event sources; taken by the statement hook.
    std::atomic<std::uint8_t> pollNeeded{0};
    std::array<EventSource, EVENT_SOURCE_SLOTS> sources{};
    // The events whose handlers are running, innermost last.
    std::array<std::uint8_t, HANDLER_FRAMES> handlerFrames{};
    int handlerDepth = 0;
    // Statements until the next host service, and the count at the last
    // addition to the emulated clock. Between two statements the countdown
    // is never below 1: the hook's step takes it to exactly zero when due.
    std::int32_t statementCountdown = HOST_SERVICE_STATEMENTS;
    std::int32_t countdownAtSync = HOST_SERVICE_STATEMENTS;
    // What the countdown had left when a waiting event cut it to zero; both
    // counts above are shifted by it, so their difference (the statements
    // not yet added to the clock) stays exact.
    std::int32_t heldStatements = 0;
    // The host has nothing to deliver before this emulated time (what it
    // said after its last pump): services before then do not pump it.
    std::int64_t hostQuietUntilNs = 0;
    // A Shift-JIS first byte read from redirected input whose second byte
    // had not come yet; the key is completed at a later poll.
    bool redirectedLeadRead = false;
    std::uint8_t redirectedLead = 0;
};

void resetEvents();

void setEventHandler(std::int16_t event, EventHandler handler,
                     std::source_location where = std::source_location::current());
void enableEvent(std::int16_t event, std::source_location where = std::source_location::current());
void disableEvent(std::int16_t event, std::source_location where = std::source_location::current());
// The last statement of a handler.
void returnFromHandler(std::source_location where = std::source_location::current());
// Called by the keyboard's event source for each press it reports.
void noteOccurrence(std::int16_t event);

// Runs the event sources and delivers at most one waiting event: the part
// of the statement hook behind its cheap test.
void serviceEvents();

// An event waits: the next statement must take the hook's slow path. The
// countdown goes to one and what it had left beyond that is held back.
inline void holdCountdownForDelivery(EventState& e) {
    // The next statement's step takes the countdown to zero.
    const std::int32_t left = e.statementCountdown - 1;
    e.heldStatements += left;
    e.countdownAtSync -= left;
    e.statementCountdown = 1;
}

// The slow path has begun: the held statements count again.
inline void releaseHeldCountdown(EventState& e) {
    e.statementCountdown += e.heldStatements;
    e.countdownAtSync += e.heldStatements;
    e.heldStatements = 0;
}

}  // namespace rt
