#pragma once
// Signals that matter only while the terminal is taken over. SIGWINCH and
// SIGCONT ask for a new layout; SIGTSTP gives the terminal back while the
// process is stopped. The signals that end a run are handled alike in every
// display (host/io/termination_signals.h); these wake the same pipe.

#include <csignal>

namespace host {

class TerminalSignals {
public:
    TerminalSignals();
    ~TerminalSignals();
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    // A size change or a continue since the last call.
    bool takeResize();
    // A continue since the last call (the terminal's modes may be gone).
    bool takeContinue();

private:
    struct sigaction old_[3]{};
};

}  // namespace host
