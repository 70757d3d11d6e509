#pragma once
// How the program ends: the pause after a run-time error, then what the
// start-up took over given back, in the reverse order.

#include <cstdint>

#include "runtime/text.h"

namespace rt {

// Orderly end: exit code 0. Never returns.
[[noreturn]] void endProgram();

bool terminating();

namespace detail {
// The termination sequence, with the error code already noted in the
// session; entered again (an error while ending), it skips to the restore.
[[noreturn]] void terminationSequence(int exitCode = 0);
// The console bytes of a report or a prompt, as the program writes them.
void writeText(const Text& text);
}  // namespace detail

}  // namespace rt
