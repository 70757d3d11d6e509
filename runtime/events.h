#pragma once
// The event trap: handlers bound to key events, delivered at statement
// boundaries. The statement hook itself, which the program runs before
// every statement, is in runtime/statement_hook.h.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "compat/source_location.h"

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

}  // namespace rt
