#include "runtime/host_service.h"

namespace rt {

// Runs at full speed for now: the emulated clock is not yet held back to
// the wall clock.
void paceToWallClock() {}

}  // namespace rt
