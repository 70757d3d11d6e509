#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGQUIT end a run in order in every display:
// the first one asks for an orderly end, which the front end sees at its
// next pump and passes to the program through the machine; the program
// ends at its next statement, the files are finished, the terminal is
// given back, and the process exits with 128 + the signal's number. Should
// the program not end within the grace period, or a second such signal
// come, the handler takes the emergency steps (terminal, temporary files)
// and exits at once with that status; a hang-up that arrives again (by
// more than one way) is not a second signal. A crash (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) takes the emergency steps before it goes on, and
// one sent from outside ends the process with that signal's status.
//
// A SIGHUP ignored when the program starts (nohup) stays ignored. On
// Windows the console's control events take the signals' places.

namespace host {

#if defined(_WIN32)
// Windows has no such signals: the console's control events stand for them
// (Ctrl+C for SIGINT, Ctrl+Break for SIGQUIT, the console closed or the
// session ending for SIGHUP), with the same numbers and exit statuses.
inline constexpr int SIGHUP = 1;
inline constexpr int SIGQUIT = 3;
#endif

inline constexpr unsigned SIGNAL_GRACE_SECONDS = 2;

// Installs the handlers for its lifetime; one at a time.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;
};

// The terminating signal that arrived first, 0 for none.
int terminationSignal();
// An end that counts as a signal's, found by other means (a terminal that
// went away is a hang-up). The first one counts.
void noteTermination(int signal);
// The program ended in order: the grace timer is not needed any more.
void cancelSignalGrace();

// Readable after any handled signal (poll() on it); -1 when none are
// installed. drainSignalWake() empties it; wakeFromSignal() is for other
// handlers and is async-signal-safe.
int signalWakeFd();
#if defined(_WIN32)
// Windows: an event (a HANDLE) set after a control event, for waits on it.
void* signalWakeEvent();
#endif
void drainSignalWake();
void wakeFromSignal();

// Async-signal-safe steps taken before the handler ends the process
// itself. A few places; a step is added once.
using EmergencyStep = void (*)();
void addEmergencyStep(EmergencyStep step);
void removeEmergencyStep(EmergencyStep step);
// Takes those steps and ends the process with `status` at once: for a fault
// after which the program cannot be let go on to its orderly end.
[[noreturn]] void endAtOnce(int status);

}  // namespace host
