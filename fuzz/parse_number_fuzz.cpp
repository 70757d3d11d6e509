// Arbitrary text read as a number, directly, through the command tail as
// MS-DOS hands it over, and through the host's arguments: every input gives
// a finite normal value or one of the errors 2, 6 and 13, and never a crash,
// a hang or undefined behaviour.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/io/encoding.h"
#include "machine/machine.h"
#include "runtime/numbers.h"
#include "runtime/session.h"
#include "runtime/startup.h"

namespace {

// Finite and normal, or +0.
bool isAcceptableValue(double value) { return value == 0.0 ? !std::signbit(value) : std::isnormal(value); }

// One machine serves many inputs; it is made afresh now and then so that its
// console log, which keeps every error report, stays small.
machine::Machine& sharedMachine() {
    static std::unique_ptr<machine::Machine> machine;
    static int uses = 0;
    if (!machine || ++uses > 1000) {
        machine = std::make_unique<machine::Machine>();
        uses = 0;
    }
    return *machine;
}

// Runs the read in a fresh session, so that an error takes its real way out
// through the report and the termination sequence.
void readInSession(const std::vector<std::uint8_t>& tail, const std::string& text, bool fromTail) {
    machine::Machine& m = sharedMachine();
    m.setCommandTail(tail);
    rt::SessionScope scope(m);
    // As with a redirected console: no prompt, no pause after an error.
    scope.get().startup.inputRedirected = true;
    double value = 0.0;
    bool returned = false;
    try {
        value = rt::parseNumber(fromTail ? rt::commandTail() : text);
        returned = true;
    } catch (const machine::ProgramTerminated&) {}
    const std::uint16_t code = scope.get().startup.runtimeErrorCode;
    if (returned) {
        if (code != 0 || !isAcceptableValue(value)) std::abort();
    } else if (code != rt::ERROR_SYNTAX && code != rt::ERROR_OVERFLOW && code != rt::ERROR_TYPE_MISMATCH) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    readInSession({}, text, false);
    readInSession(std::vector<std::uint8_t>(data, data + size), {}, true);

    const std::vector<std::uint8_t> tail = host::commandTailFromArguments({text});
    if (tail.size() > 127) std::abort();
    readInSession(tail, {}, true);
    return 0;
}
