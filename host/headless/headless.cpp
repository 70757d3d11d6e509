#include "host/headless/headless.h"

#include <algorithm>
#include <cstdio>

#include "machine/machine.h"

namespace host {

bool HeadlessFrontEnd::open(machine::Machine& machine, std::string&) {
    startOutputs(machine);
    showRecordingProgress();
    return true;
}

void HeadlessFrontEnd::close(machine::Machine& machine) {
    finishOutputs(machine);
    console_.flush();
}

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
    return std::max(midnightNs, lastKeyDownNs_ - emulatedBeforeNs_ + KEY_TAKEN_WITHIN_NS);
}

void HeadlessFrontEnd::pump(machine::Machine& machine) {
    pumpCommon(machine);
    if (!keyScript_.keysRemain() && machine.clock.emulatedNs() >= endWithoutKeysNs(machine)) {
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
        std::min(machine.clock.emulatedNs() + SIGNAL_SEEN_WITHIN_NS, keyScript_.nextTimeKeyNs() - emulatedBeforeNs_);
    if (!keyScript_.keysRemain()) until = std::min(until, endWithoutKeysNs(machine));
    return until;
}

// No one can type into a headless run: only the script's keys at later
// emulated times can still come (the waiting program moves no frames on).
bool HeadlessFrontEnd::waitForInput(machine::Machine& machine, std::int64_t) {
    const bool delivered = pumpCommon(machine);
    if (machine.quitRequested()) return false;
    if (delivered || keyScript_.timeKeysRemain()) return true;
    endForWantOfKeys(machine, "the program waits for a key");
    return false;
}

}  // namespace host
