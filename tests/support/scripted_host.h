#pragma once
// A host whose keys come from a key script, as in a headless run: keys at
// emulated times go down when the machine pumps or waits, frame keys when
// the program says a frame starts.

#include <stdexcept>
#include <string>
#include <utility>

#include "host/key_script.h"
#include "machine/machine.h"
#include "support/program.h"

namespace testing_support {

class ScriptedHost : public QuietHost {
public:
    explicit ScriptedHost(const std::string& spec = "") {
        std::string error;
        auto parsed = host::KeyScript::parse(spec, error);
        if (!parsed) throw std::invalid_argument(error);
        script_ = std::move(*parsed);
    }

    int pumps = 0;
    int waits = 0;

    void pump(machine::Machine& m) override {
        ++pumps;
        script_.deliverDue(m, m.clock.emulatedNs());
    }
    bool waitForInput(machine::Machine& m, std::int64_t) override {
        ++waits;
        const bool delivered = script_.deliverDue(m, m.clock.emulatedNs());
        return delivered || script_.timeKeysRemain();
    }
    void frameStarting(machine::Machine& m, std::int32_t frame) override { script_.deliverForFrame(m, frame); }

private:
    host::KeyScript script_;
};

}  // namespace testing_support
