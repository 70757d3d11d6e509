#include "runtime/host_service.h"

#include "machine/machine.h"
#include "runtime/session.h"

namespace rt {
namespace {

// Behind by more than this (a pause, the error prompt, a slow host), the
// pace starts afresh instead of racing to catch up.
constexpr std::int64_t MAX_LAG_NS = 100'000'000;
// Sleep in slices of a few milliseconds: few wake-ups, still smooth.
constexpr std::int64_t MIN_SLEEP_NS = 4'000'000;

}  // namespace

void paceToWallClock() {
    Session& s = session();
    machine::Machine& m = s.machine;
    const double factor = m.clock.paceFactor();
    machine::HostPort* host = m.host();
    if (factor <= 0.0 || host == nullptr) return;
    PacingState& pace = s.pacing;
    const std::int64_t emulated = m.clock.emulatedNs();
    const std::int64_t wall = host->monotonicNs();
    if (!pace.started) {
        pace.started = true;
        pace.originEmulatedNs = emulated;
        pace.originWallNs = wall;
        return;
    }
    const auto dueWall =
        pace.originWallNs + static_cast<std::int64_t>(static_cast<double>(emulated - pace.originEmulatedNs) / factor);
    if (wall - dueWall > MAX_LAG_NS) {
        pace.originEmulatedNs = emulated;
        pace.originWallNs = wall;
    } else if (dueWall - wall >= MIN_SLEEP_NS) {
        host->sleepNs(dueWall - wall);
    }
}

}  // namespace rt
