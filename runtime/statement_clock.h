#pragma once
// How the program's work meets the host: each statement costs a fixed
// emulated time, and every HOST_SERVICE_STATEMENTS statements the statement
// hook adds that time to the machine's clock and lets the front end deliver
// its input.

#include <cstdint>

namespace rt {

// The emulated cost of one statement: a frame of 8 crawlers (about 8 × 25
// statements and 5000 counts of the delay loop) takes about 20 ms, as on
// the reference machine.
inline constexpr std::int64_t STATEMENT_COST_NS = 3'800;

// Add the statements counted since the last call to the emulated clock.
void syncEmulatedClock();

// The clock moved on without statements (a wait for a key): the host
// services the countdown was running past may have something due again, so
// it goes back to the next service in the regular rhythm.
void noteClockMovedOn();

// The driver is about to start frame `frame` (1 for the first): keys
// scripted for that frame are pressed now.
void noteFrameStart(std::int32_t frame);

// The termination sequence has begun: the host sees the picture the
// program left before the run time restores the screen.
void noteProgramEnding();

// Watch the statement count: from now on the machine's clock counts the
// statements not yet added (so every reading is exact); stop watching.
void attachStatementClock();
void detachStatementClock();

}  // namespace rt
