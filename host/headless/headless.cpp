#include "host/headless/headless.h"

#include <algorithm>
#include <cstdio>

#include "machine/machine.h"

namespace host {

void HeadlessFrontEnd::endForWantOfKeys(machine::Machine& machine, const char* why) {
    if (endReason_.empty()) {
        std::fprintf(stderr, "crawlers: %s and no scripted key is left to come: the run ends\n", why);
        endReason_ = std::string(why) + " with no key to come";
    }
    machine.requestQuit();
}

// The time limit compares against a clock that wraps at midnight, as on the
// original: a run that reaches midnight is past the limit's reach, and with
// no scripted key to come it would run (and trace) for ever. The last key
// is given time to be taken first.
std::int64_t HeadlessFrontEnd::endWithoutKeysNs(const machine::Machine& machine) const {
    const std::int64_t midnightNs = machine::NS_PER_DAY - machine.clock.startOfDayNs();
    return std::max(midnightNs, lastKeyDownNs() - earlierRunsNs() + KEY_TAKEN_WITHIN_NS);
}

void HeadlessFrontEnd::onPump(machine::Machine& machine) {
    if (!keyScript().keysRemain() && machine.clock.emulatedNs() >= endWithoutKeysNs(machine)) {
        endForWantOfKeys(machine, "the run passed midnight, where the time limit cannot end it,");
    }
}

// A pump finds nothing to do before the next scripted key at a time (frame
// keys go down as frames start, not here) or, with no key left, the end
// above, unless a signal came. The last key goes down after the pump that
// asks, at least a second before the end it moves on.
std::int64_t HeadlessFrontEnd::quietUntilNs(const machine::Machine& machine) {
    if (machine.quitRequested()) return 0;
    std::int64_t until =
        std::min(machine.clock.emulatedNs() + SIGNAL_SEEN_WITHIN_NS, keyScript().nextTimeKeyNs() - earlierRunsNs());
    if (!keyScript().keysRemain()) until = std::min(until, endWithoutKeysNs(machine));
    return until;
}

// No one can type into a headless run: only the script's keys at later
// emulated times can still come (the waiting program moves no frames on).
bool HeadlessFrontEnd::onWaited(machine::Machine& machine, bool keysWentDown) {
    if (machine.quitRequested()) return false;
    if (keysWentDown || keyScript().timeKeysRemain()) return true;
    endForWantOfKeys(machine, "the program waits for a key");
    return false;
}

}  // namespace host
