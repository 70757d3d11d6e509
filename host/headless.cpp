#include "host/front_end.h"

#include "machine/machine.h"

namespace host {

bool HeadlessFrontEnd::open(machine::Machine& machine, std::string&) {
    startScreenshot(machine);
    return true;
}

void HeadlessFrontEnd::close(machine::Machine&) {
    finishScreenshot();
    console_.flush();
}

void HeadlessFrontEnd::pump(machine::Machine&) {}

// No one can type into a headless run.
bool HeadlessFrontEnd::waitForInput(machine::Machine&, std::int64_t) { return false; }

}  // namespace host
