#pragma once
// The key poll and the event trap. The statement hook itself, which the
// program runs before every statement, is in runtime/statement_hook.h.

#include <cstdint>
#include <source_location>

#include "runtime/text.h"

namespace rt {

using EventHandler = void (*)();

struct EventState {};

void resetEvents();

// The next waiting key as a text of 0, 1 or 2 bytes; never waits.
Text pollKey();
// Unsigned bytes over the shorter length, then the shorter is less.
// Negative, zero or positive.
int compareText(const Text& a, const Text& b);

void setEventHandler(std::int16_t event, EventHandler handler,
                     std::source_location where = std::source_location::current());
void enableEvent(std::int16_t event, std::source_location where = std::source_location::current());
void disableEvent(std::int16_t event, std::source_location where = std::source_location::current());
// The last statement of a handler.
void returnFromHandler(std::source_location where = std::source_location::current());
// Called by the keyboard's event source for each press it reports.
void noteOccurrence(std::int16_t event);

}  // namespace rt
