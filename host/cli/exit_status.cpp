/*
 * Holds the exit statuses and their meanings as fixed text and lends them out as a read-only view,
 * from which helpText prints its last section.
 */
#include "host/cli/exit_status.h"

namespace host {

namespace {

// "128+N" stands for a whole range: SIGTERM, signal 15, gives 143.
constexpr ExitStatusInfo EXIT_STATUSES[] = {
    {"0", "after a normal end and after a run-time error report (as on the original)"},
    {"1",
     "when the trace, the screenshot, the recording or the --help or --version text could not be written (a "
     "full disk, a file-size limit; a file that cannot be made is found before the run)"},
    {"2", "for a bad command line, among them a --record name of no known format and two outputs naming one file"},
    {"128+N", "after signal N: SIGINT, SIGTERM, SIGHUP and SIGQUIT end the run in order in every display"},
    {"255",
     "when no display could be opened (or the --window-id window is not there), or the window or its display "
     "was lost during the run"},
};

}  // namespace

// The array is static, so the span stays valid for the whole run.
std::span<const ExitStatusInfo> exitStatuses() { return EXIT_STATUSES; }

}  // namespace host
