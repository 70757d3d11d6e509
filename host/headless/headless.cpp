#include "host/headless/headless.h"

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

void HeadlessFrontEnd::pump(machine::Machine& machine) { pumpCommon(machine); }

// No one can type into a headless run: only the script's keys at later
// emulated times can still come (the waiting program moves no frames on).
bool HeadlessFrontEnd::waitForInput(machine::Machine& machine, std::int64_t) {
    const bool delivered = pumpCommon(machine);
    return !machine.quitRequested() && (delivered || keyScript_.timeKeysRemain());
}

}  // namespace host
