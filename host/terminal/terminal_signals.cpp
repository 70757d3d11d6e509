#include "host/terminal/terminal_signals.h"

#include <atomic>
#include <iterator>

#include "host/io/termination_signals.h"
#include "host/terminal/terminal_session.h"

namespace host {

namespace {

constexpr int HANDLED[3] = {SIGWINCH, SIGCONT, SIGTSTP};

// Lock-free atomics are safe in a handler, and exchange() takes a flag and
// clears it in one step.
std::atomic<int> resized{0};
std::atomic<int> continued{0};
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int signal) {
    switch (signal) {
        case SIGWINCH: resized = 1; break;
        case SIGCONT:
            resized = 1;
            continued = 1;
            break;
        case SIGTSTP: {
            // Asked to stop (CTRL+Z is a key here, so by kill): the shell
            // gets its terminal back while the program is stopped; SIGCONT
            // takes it over again.
            restoreTerminalFromSignal();
            struct sigaction stop {};
            stop.sa_handler = SIG_DFL;
            struct sigaction ours {};
            sigaction(SIGTSTP, &stop, &ours);
            sigset_t unblock;
            sigemptyset(&unblock);
            sigaddset(&unblock, SIGTSTP);
            sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
            ::raise(SIGTSTP);  // stops here until continued
            sigaction(SIGTSTP, &ours, nullptr);
            resized = 1;
            continued = 1;
            break;
        }
        default: break;
    }
    wakeFromSignal();
}

}  // namespace

TerminalSignals::TerminalSignals() {
    resized = 0;
    continued = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : HANDLED) sigaddset(&action.sa_mask, s);  // one handler at a time
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(HANDLED); ++i) sigaction(HANDLED[i], &action, &old_[i]);
}

TerminalSignals::~TerminalSignals() {
    for (std::size_t i = 0; i < std::size(HANDLED); ++i) sigaction(HANDLED[i], &old_[i], nullptr);
}

bool TerminalSignals::takeResize() { return resized.exchange(0) != 0; }

bool TerminalSignals::takeContinue() { return continued.exchange(0) != 0; }

}  // namespace host
