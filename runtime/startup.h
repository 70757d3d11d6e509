#pragma once
// Start-up: the sequence that prepares the machine and enters the program.
// What the program calls to end (termination.h), to report an error
// (error_report.h) and to read its command line (command_tail.h) comes
// with it, for every caller of the run time.

#include <cstdint>

#include "machine/machine.h"
#include "runtime/command_tail.h"
#include "runtime/error_report.h"
#include "runtime/termination.h"

namespace rt {

using MainRoutine = void (*)();

struct RunResult {
    int exitCode = 0;
    std::uint16_t runtimeErrorCode = 0;
};

// Runs the start-up sequence on the machine, enters the main routine and
// returns once the program has ended (the machine's terminate unwinds to
// here). The machine keeps the console output and its final state.
RunResult startUp(machine::Machine& machine, MainRoutine mainRoutine);

// Whether standard input and output were redirected when the program
// started.
bool inputRedirected();
bool outputRedirected();

}  // namespace rt
