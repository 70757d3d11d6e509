#pragma once
// A machine host that does nothing, for tests of every layer.

#include <cstdint>
#include <span>

#include "machine/host_port.h"
#include "machine/machine.h"

namespace testing_support {

// A host with nothing attached: no input, emulated time. Tests derive from
// it and override what they need.
class QuietHost : public machine::HostPort {
public:
    void pump(machine::Machine&) override {}
    bool waitForInput(machine::Machine&, std::int64_t) override { return false; }
    void consoleOutput(std::span<const std::uint8_t>) override {}
    machine::InputRead readStandardInput(std::uint8_t&) override { return machine::InputRead::End; }
    std::int64_t monotonicNs() override { return 0; }
};

}  // namespace testing_support
