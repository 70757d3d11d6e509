#pragma once
// Signals while the terminal is taken over. SIGWINCH and SIGCONT ask for a
// new layout; SIGTSTP gives the terminal back while the process is stopped. SIGINT, SIGTERM and SIGHUP ask for an orderly end: the front
// end sees the request in pump() and ends the program through the machine,
// and the process exits with 128 + the signal's number. Should the program
// not end within the grace period, or a second such signal come, the
// handler restores the terminal itself and exits at once. A crash (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT) restores the terminal before it goes on.

#include <csignal>

namespace host {

inline constexpr unsigned SIGNAL_GRACE_SECONDS = 2;

class TerminalSignals {
public:
    TerminalSignals();
    ~TerminalSignals();
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    // Readable after any of the signals arrived; for poll().
    int wakeFd() const { return wakeRead_; }
    // Empties the wake pipe.
    void drain();
    // A size change or a continue since the last call.
    bool takeResize();
    // A continue since the last call (the terminal's modes may be gone).
    bool takeContinue();
    // The terminating signal that arrived, 0 for none.
    int terminationSignal() const;
    // The program ended in order: the grace timer is not needed any more.
    void cancelGrace();

private:
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    struct sigaction old_[7]{};
};

}  // namespace host
