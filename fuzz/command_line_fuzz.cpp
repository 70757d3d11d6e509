// Arbitrary command lines: option parsing, --keys and --clock never crash,
// every refusal says why in a message of bounded length (a long value is
// quoted cut short), and what is accepted is within the documented ranges.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/cli/options.h"
#include "host/script/key_script.h"

namespace {

// Long enough for any message about one argument, short of echoing it whole.
constexpr std::size_t MAX_MESSAGE_BYTES = 1024;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Arguments are separated by NUL bytes, as the kernel hands them over.
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) arguments.emplace_back();
        else arguments.back() += static_cast<char>(data[i]);
    }
    const host::ParseResult parsed = host::parseOptions(arguments);
    check(parsed.error.size() <= MAX_MESSAGE_BYTES);
    if (!parsed.error.empty()) return 0;
    const host::Options& o = parsed.options;
    if (o.speed == host::SpeedMode::Factor) {
        check(o.speedFactor >= host::MIN_SPEED_FACTOR && o.speedFactor <= host::MAX_SPEED_FACTOR);
    }
    if (o.clockOfDayNs) check(*o.clockOfDayNs >= 0 && *o.clockOfDayNs < 86'400LL * 1'000'000'000LL);
    std::string error;
    const auto script = host::KeyScript::parse(o.keys, error);
    check(script.has_value() == error.empty());
    check(error.size() <= MAX_MESSAGE_BYTES);
    // Every argument is also tried as a time of day on its own.
    for (const std::string& argument : arguments) {
        if (const auto clock = host::parseClock(argument)) check(*clock >= 0 && *clock < 86'400LL * 1'000'000'000LL);
    }
    return 0;
}
