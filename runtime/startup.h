#pragma once
// Start-up, termination and run-time error reports.

#include <cstdint>

#include "compat/source_location.h"
#include "machine/machine.h"
#include "runtime/code_location.h"
#include "runtime/text.h"

namespace rt {

inline constexpr const char MODULE_NAME[] = "KELWIN_5";

using MainRoutine = void (*)();

struct RunResult {
    int exitCode = 0;
    std::uint16_t runtimeErrorCode = 0;
};

// Runs the start-up sequence on the machine, enters the main routine and
// returns once the program has ended (the machine's terminate unwinds to
// here). The machine keeps the console output and its final state.
RunResult startUp(machine::Machine& machine, MainRoutine mainRoutine);

// The text after the program name: leading blanks skipped, lower-case
// letters upper-cased (not the second byte of a Shift-JIS character).
Text commandTail();

// Orderly end: exit code 0. Never returns.
[[noreturn]] void endProgram();

// Report the error and end the program. Never returns. The report's address
// is the place the failing operation was called from.
[[noreturn]] void raiseRuntimeError(std::uint16_t code, std::source_location where = std::source_location::current());
[[noreturn]] void raiseRuntimeErrorAt(std::uint16_t code, CodeLocation location);

// A low-level failure (keys 0x9A00..0x9A0F): its message after
// "run-time error ", then exit code 255.
[[noreturn]] void lowLevelFailure(std::uint16_t key);

// The report bytes for a code at a location, as raiseRuntimeError writes them.
Text errorReport(std::uint16_t code, CodeLocation location);

bool terminating();
bool inputRedirected();
bool outputRedirected();

}  // namespace rt
