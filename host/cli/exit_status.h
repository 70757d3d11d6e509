#pragma once
// The statuses the program exits with, and what each means as --help, the
// README and the man page say it (tools/make_docs.cpp writes the last two).

#include <span>
#include <string_view>

namespace host {

// 0 is the program's own end (normal or after a run-time error report).
inline constexpr int EXIT_OUTPUT_FAILED = 1;  // an output could not be written
inline constexpr int EXIT_BAD_COMMAND_LINE = 2;
inline constexpr int EXIT_SIGNAL_BASE = 128;  // plus the number of the signal that ended the run
inline constexpr int EXIT_NO_DISPLAY = 255;   // none to be had, or lost during the run

struct ExitStatusInfo {
    std::string_view status;   // "0", "128+N"
    std::string_view meaning;  // lower case, no full stop
};

// Every status, in order.
std::span<const ExitStatusInfo> exitStatuses();

}  // namespace host
