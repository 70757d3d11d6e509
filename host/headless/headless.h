#pragma once
// The headless front end: nothing is shown; time is emulated.

#include <cstdint>
#include <string>

#include "host/front_end/front_end.h"

namespace host {

// No picture at all: the machine's VRAM and text cells are there for tests
// and screenshots; time is emulated and nothing ever sleeps.
class HeadlessFrontEnd : public FrontEnd {
public:
    using FrontEnd::FrontEnd;
    bool open(machine::Machine& machine, std::string& error) override;
    void close(machine::Machine& machine) override;
    bool usesWallClock() const override { return false; }
    void pump(machine::Machine& machine) override;
    bool waitForInput(machine::Machine& machine, std::int64_t maxWaitNs) override;
};

}  // namespace host
