#pragma once
// Runs a piece of program in-process, through the real start-up and
// termination, and gives back what it left.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "machine/machine.h"
#include "runtime/startup.h"
#include "support/quiet_host.h"

namespace testing_support {

struct ProgramRun {
    rt::RunResult result;
    std::string console;  // everything written to the console, Shift-JIS
};

namespace detail {
inline std::function<void()>& programBody() {
    static std::function<void()> body;
    return body;
}
inline void programMain() {
    if (detail::programBody()) detail::programBody()();
}
}  // namespace detail

inline ProgramRun runProgram(machine::Machine& m, std::function<void()> body) {
    detail::programBody() = std::move(body);
    ProgramRun run;
    run.result = rt::startUp(m, detail::programMain);
    run.console.assign(m.consoleLog().begin(), m.consoleLog().end());
    detail::programBody() = nullptr;
    return run;
}

// The console bytes without the console escapes (ESC [ ... final byte), as
// the text a reader sees.
inline std::string withoutEscapes(const std::string& console) {
    std::string out;
    for (std::size_t i = 0; i < console.size(); ++i) {
        if (console[i] == '\x1b' && i + 1 < console.size() && console[i + 1] == '[') {
            i += 2;
            while (i < console.size() && !(console[i] >= 0x40 && console[i] <= 0x7E)) ++i;
            continue;
        }
        out += console[i];
    }
    return out;
}

}  // namespace testing_support
