#pragma once
// The host's share of the program's time: every HOST_SERVICE_STATEMENTS
// statements the clock is brought up to date, the wall clock kept in step
// and the front end pumped for its input.

#include <cstdint>

namespace rt {

struct Session;

// Time, input and the host's wish to quit; run by the statement hook when
// the countdown reaches zero.
void serviceHost(Session& s);

// The run ends in order because of something outside the program (the
// host asked to quit, or a wait has nothing left to wait for): at once, or,
// inside a batch, at the statement after it. Returns only in that case.
void endFromOutside(Session& s);

// The driver is about to start frame `frame` (1 for the first): keys
// scripted for that frame are pressed now.
void noteFrameStart(std::int32_t frame);

// The termination sequence has begun: the host sees the picture the
// program left before the run time restores the screen.
void noteProgramEnding();

}  // namespace rt
