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
void HeadlessFrontEnd::pump(machine::Machine& machine) {
    pumpCommon(machine);
    const std::int64_t now = machine.clock.emulatedNs();
    if (keyScript_.keysRemain()) {
        lastKeyNs_ = now;
        return;
    }
    if (machine.clock.startOfDayNs() + now >= machine::NS_PER_DAY && now - lastKeyNs_ >= KEY_TAKEN_WITHIN_NS) {
        endForWantOfKeys(machine, "the run passed midnight, where the time limit cannot end it,");
    }
}

// A pump finds nothing to do before the next scripted key at a time (frame
// keys go down as frames start, not here) unless a signal came. Near
// midnight every pump counts again: pump() takes the time the last key went
// down from them, and from a second before midnight on that time decides
// when the run ends.
std::int64_t HeadlessFrontEnd::quietUntilNs(const machine::Machine& machine) {
    if (machine.quitRequested()) return 0;
    const std::int64_t nextKeyNs = keyScript_.nextTimeKeyNs() - emulatedBeforeNs_;
    const std::int64_t nearMidnightNs = machine::NS_PER_DAY - machine.clock.startOfDayNs() - KEY_TAKEN_WITHIN_NS;
    return std::min({machine.clock.emulatedNs() + SIGNAL_SEEN_WITHIN_NS, nextKeyNs, nearMidnightNs});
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
