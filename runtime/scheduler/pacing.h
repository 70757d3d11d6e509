#pragma once
// On screen the program keeps the reference machine's pace (or a multiple of
// it): emulated time is held to the wall clock.

namespace rt {

// Keep the emulated time in step with the wall clock: sleep while the
// program runs ahead of it. Called at every host service.
void paceToWallClock();

}  // namespace rt
