#include "host/terminal/terminal_signals.h"

#include <atomic>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "host/terminal/terminal_session.h"

namespace host {

namespace {

constexpr int HANDLED[7] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT, SIGALRM, SIGTSTP};
// A crash: the terminal is given back, then the signal takes its course
// with what was there before (the default, or a sanitizer's report).
constexpr int FATAL[5] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction fatalOld[5]{};

// Lock-free atomics are safe in a handler, and exchange() takes a flag and
// clears it in one step.
std::atomic<int> terminating{0};
std::atomic<int> resized{0};
std::atomic<int> continued{0};
std::atomic<int> wakeFdForHandler{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void wake() {
    const int fd = wakeFdForHandler;
    if (fd >= 0) {
        const char byte = 1;
        const ssize_t ignored = ::write(fd, &byte, 1);
        (void)ignored;
    }
}

[[noreturn]] void leaveNow(int signal) {
    restoreTerminalFromSignal();
    ::_exit(128 + signal);
}

void onFatal(int signal) {
    restoreTerminalFromSignal();
    for (std::size_t i = 0; i < std::size(FATAL); ++i) {
        if (FATAL[i] == signal) sigaction(signal, &fatalOld[i], nullptr);
    }
    // A fault happens again when the handler returns; SIGABRT is sent again.
    if (signal == SIGABRT) ::raise(signal);
}

void onSignal(int signal) {
    switch (signal) {
        case SIGWINCH:
            resized = 1;
            break;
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
        case SIGALRM:
            // The grace period is over and the program has not ended.
            if (terminating != 0) leaveNow(terminating);
            break;
        default:
            if (const int first = terminating.exchange(signal); first != 0) leaveNow(first);  // asked twice
            ::alarm(SIGNAL_GRACE_SECONDS);
            break;
    }
    wake();
}

}  // namespace

TerminalSignals::TerminalSignals() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
        wakeFdForHandler = wakeWrite_;
    }
    terminating = 0;
    resized = 0;
    continued = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : HANDLED) sigaddset(&action.sa_mask, s);  // one handler at a time
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(HANDLED); ++i) sigaction(HANDLED[i], &action, &old_[i]);
    struct sigaction fatal {};
    fatal.sa_handler = onFatal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_ONSTACK;  // keeps a sanitizer's alternate stack in use
    for (std::size_t i = 0; i < std::size(FATAL); ++i) sigaction(FATAL[i], &fatal, &fatalOld[i]);
}

TerminalSignals::~TerminalSignals() {
    ::alarm(0);
    for (std::size_t i = 0; i < std::size(HANDLED); ++i) sigaction(HANDLED[i], &old_[i], nullptr);
    for (std::size_t i = 0; i < std::size(FATAL); ++i) sigaction(FATAL[i], &fatalOld[i], nullptr);
    wakeFdForHandler = -1;
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void TerminalSignals::drain() {
    char buffer[64];
    while (wakeRead_ >= 0 && ::read(wakeRead_, buffer, sizeof buffer) > 0) {
    }
}

bool TerminalSignals::takeResize() { return resized.exchange(0) != 0; }

bool TerminalSignals::takeContinue() { return continued.exchange(0) != 0; }

int TerminalSignals::terminationSignal() const { return terminating; }

void TerminalSignals::cancelGrace() { ::alarm(0); }

}  // namespace host
