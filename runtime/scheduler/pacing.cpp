#include "runtime/scheduler/pacing.h"

#include <algorithm>

#include "machine/machine.h"
#include "runtime/session.h"

namespace rt {
namespace {

// Behind by more than this (a pause, the error prompt, a slow host), the
// pace starts afresh instead of racing to catch up.
constexpr std::int64_t MAX_LAG_NS = 100'000'000;
// Wait in slices of a few milliseconds at least: few wake-ups, still smooth.
constexpr std::int64_t MIN_SLEEP_NS = 4'000'000;
// However slow the pace, one service waits no longer than this; the
// arithmetic stays in range whatever the factor.
constexpr double MAX_WAIT_NS = 10'000'000'000.0;

}  // namespace

void paceToWallClock() {
    Session& s = session();
    machine::Machine& m = s.machine;
    const double factor = m.clock.paceFactor();
    machine::HostPort* host = m.host();
    if (!(factor > 0.0) || host == nullptr) return;
    PacingState& pace = s.scheduler.pacing;
    const std::int64_t emulated = m.clock.emulatedNs();
    const std::int64_t wall = host->monotonicNs();
    if (!pace.started) {
        pace.started = true;
        pace.originEmulatedNs = emulated;
        pace.originWallNs = wall;
        return;
    }
    // How far the program runs ahead of the wall clock, in wall time; in
    // double, where a tiny factor cannot overflow.
    const double aheadNs =
        static_cast<double>(emulated - pace.originEmulatedNs) / factor - static_cast<double>(wall - pace.originWallNs);
    if (aheadNs < -static_cast<double>(MAX_LAG_NS)) {
        pace.originEmulatedNs = emulated;
        pace.originWallNs = wall;
        return;
    }
    if (aheadNs < static_cast<double>(MIN_SLEEP_NS)) return;
    // The wait is the front end's own: it takes window events, keys and
    // signals as they come. A request to quit or a key for the program ends
    // it early, so that the program sees them at its next statement.
    const std::int64_t dueWall = wall + static_cast<std::int64_t>(std::min(aheadNs, MAX_WAIT_NS));
    for (std::int64_t left = dueWall - wall; left > 0; left = dueWall - host->monotonicNs()) {
        if (!host->waitForInput(m, left) || m.quitRequested() || s.events.pollNeeded.load() != 0) break;
    }
}

}  // namespace rt
