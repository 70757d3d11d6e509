#include "host/io/termination_signals.h"

#include <atomic>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#if defined(_WIN32)
#include <windows.h>
#endif
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace host {

namespace {

#if defined(_WIN32)
constexpr int FATAL[4] = {SIGSEGV, SIGFPE, SIGILL, SIGABRT};
#else
constexpr int TERMINATING[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// A crash: the emergency steps, then the signal takes its course with what
// was there before (the default, or a sanitizer's report).
constexpr int FATAL[5] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
#endif
constexpr std::size_t MAX_STEPS = 4;

// Lock-free atomics are safe in a handler.
std::atomic<int> terminating{0};
std::atomic<int> wakeRead{-1};
std::atomic<int> wakeWrite{-1};
std::atomic<EmergencyStep> steps[MAX_STEPS]{};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<EmergencyStep>::is_always_lock_free);

#if !defined(_WIN32)
struct sigaction oldTerminating[std::size(TERMINATING)]{};
struct sigaction oldAlarm {};
struct sigaction oldFatal[std::size(FATAL)]{};
#endif
bool installed = false;

void takeEmergencySteps() {
    for (auto& step : steps) {
        if (const EmergencyStep s = step.exchange(nullptr)) s();
    }
}

[[noreturn]] void leaveNow(int signal) { endAtOnce(128 + signal); }

#if defined(_WIN32)
std::atomic<bool> graceCancelled{false};
HANDLE wakeEvent = nullptr;

void onFatal(int signal) {
    takeEmergencySteps();
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Runs on a thread of its own: it may wait out the grace period itself.
BOOL WINAPI onControl(DWORD event) {
    int signal = 0;
    switch (event) {
        case CTRL_C_EVENT: signal = SIGINT; break;
        case CTRL_BREAK_EVENT: signal = SIGQUIT; break;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: signal = SIGHUP; break;
        default: return FALSE;
    }
    int none = 0;
    if (!terminating.compare_exchange_strong(none, signal)) leaveNow(none);  // asked twice
    wakeFromSignal();
    for (unsigned waited = 0; waited < SIGNAL_GRACE_SECONDS * 10; ++waited) {
        Sleep(100);
        if (!graceCancelled.load()) continue;
        // Windows ends the process once this returns from a closed console
        // or an ending session: the files are still being finished, and
        // the program's own exit ends this wait.
        if (signal == SIGHUP) Sleep(INFINITE);
        return TRUE;
    }
    leaveNow(signal);
}

}  // namespace

TerminationSignals::TerminationSignals() {
    terminating = 0;
    graceCancelled = false;
    if (wakeEvent == nullptr) wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControl, TRUE);
    for (int s : FATAL) std::signal(s, onFatal);
    installed = true;
}

TerminationSignals::~TerminationSignals() {
    SetConsoleCtrlHandler(onControl, FALSE);
    for (int s : FATAL) std::signal(s, SIG_DFL);
    installed = false;
}

int terminationSignal() { return terminating.load(); }

void noteTermination(int signal) {
    int none = 0;
    terminating.compare_exchange_strong(none, signal);
}

void cancelSignalGrace() { graceCancelled = true; }

int signalWakeFd() { return -1; }

void* signalWakeEvent() { return wakeEvent; }

void drainSignalWake() {
    if (wakeEvent != nullptr) ResetEvent(wakeEvent);
}

void wakeFromSignal() {
    if (wakeEvent != nullptr) SetEvent(wakeEvent);
}
#else
void onFatal(int signal, siginfo_t* info, void*) {
    takeEmergencySteps();
    // A fault happens again when the handler returns, now with the old
    // action. One sent from outside (kill) would not: it is sent again and
    // ends the process with its default action once the handler returns,
    // so the run does not go on writing into files already removed; no
    // sanitizer reports it as a fault of ours. SIGABRT is sent again too.
    const bool sent = info != nullptr && info->si_code == SI_USER;
    for (std::size_t i = 0; i < std::size(FATAL); ++i) {
        if (FATAL[i] != signal) continue;
        if (sent) {
            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            sigemptyset(&fallback.sa_mask);
            sigaction(signal, &fallback, nullptr);
        } else {
            sigaction(signal, &oldFatal[i], nullptr);
        }
    }
    if (sent || signal == SIGABRT) ::raise(signal);
}

void onSignal(int signal) {
    if (signal == SIGALRM) {
        // The grace period is over and the program has not ended.
        if (const int first = terminating.load(); first != 0) leaveNow(first);
        return;
    }
    int first = 0;
    if (!terminating.compare_exchange_strong(first, signal)) {
        // One hang-up often comes twice (the terminal's end of input, the
        // kernel's SIGHUP, the shell passing it on): still one request.
        if (signal == SIGHUP && first == SIGHUP) return;
        leaveNow(first);  // asked twice
    }
    ::alarm(SIGNAL_GRACE_SECONDS);
    wakeFromSignal();
}

}  // namespace

TerminationSignals::TerminationSignals() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
    terminating = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : TERMINATING) sigaddset(&action.sa_mask, s);  // one handler at a time
    sigaddset(&action.sa_mask, SIGALRM);
    action.sa_flags = SA_RESTART;
    sigset_t unblock;
    sigemptyset(&unblock);
    for (std::size_t i = 0; i < std::size(TERMINATING); ++i) {
        struct sigaction& old = oldTerminating[i];
        sigaction(TERMINATING[i], nullptr, &old);
        if (TERMINATING[i] == SIGHUP && old.sa_handler == SIG_IGN) continue;
        sigaction(TERMINATING[i], &action, nullptr);
        sigaddset(&unblock, TERMINATING[i]);
    }
    sigaction(SIGALRM, &action, &oldAlarm);
    sigaddset(&unblock, SIGALRM);
    // A mask inherited from the parent must not keep them away.
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    struct sigaction fatal {};
    fatal.sa_sigaction = onFatal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_ONSTACK | SA_SIGINFO;  // keeps a sanitizer's alternate stack in use
    for (std::size_t i = 0; i < std::size(FATAL); ++i) sigaction(FATAL[i], &fatal, &oldFatal[i]);
    installed = true;
}

TerminationSignals::~TerminationSignals() {
    ::alarm(0);
    for (std::size_t i = 0; i < std::size(TERMINATING); ++i) sigaction(TERMINATING[i], &oldTerminating[i], nullptr);
    sigaction(SIGALRM, &oldAlarm, nullptr);
    for (std::size_t i = 0; i < std::size(FATAL); ++i) sigaction(FATAL[i], &oldFatal[i], nullptr);
    installed = false;
    const int readFd = wakeRead.exchange(-1);
    const int writeFd = wakeWrite.exchange(-1);
    if (readFd >= 0) ::close(readFd);
    if (writeFd >= 0) ::close(writeFd);
}

#if defined(__EMSCRIPTEN__)
// The node build's signals come from the thread that runs node's event
// loop, through shared memory (host/web/node_signals.js); elsewhere, none.
// clang-format off
// -1: not the node build, asked no more.
EM_JS(int, signalFromNode, (), {
    return typeof crawlersSignals !== 'undefined' && crawlersSignals ? Atomics.load(crawlersSignals, 0) : -1;
});
// That thread keeps the grace period: the program has ended.
EM_JS(void, tellNodeTheProgramEnded, (), {
    if (typeof crawlersSignals !== 'undefined' && crawlersSignals) Atomics.store(crawlersSignals, 1, 1);
});
// clang-format on

int terminationSignal() {
    static bool fromNode = true;
    if (fromNode) {
        const int signal = signalFromNode();
        if (signal < 0) fromNode = false;
        if (signal > 0) noteTermination(signal);
    }
    return terminating.load();
}
#else
int terminationSignal() { return terminating.load(); }
#endif

void noteTermination(int signal) {
    int none = 0;
    terminating.compare_exchange_strong(none, signal);
}

void cancelSignalGrace() {
#if defined(__EMSCRIPTEN__)
    tellNodeTheProgramEnded();
#else
    if (installed) ::alarm(0);
#endif
}

int signalWakeFd() { return wakeRead.load(); }

void drainSignalWake() {
    char buffer[64];
    const int fd = wakeRead.load();
    while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {}
}

void wakeFromSignal() {
    if (const int fd = wakeWrite.load(); fd >= 0) {
        const char byte = 1;
        const ssize_t ignored = ::write(fd, &byte, 1);
        (void)ignored;
    }
}

#endif

void endAtOnce(int status) {
    takeEmergencySteps();
    ::_exit(status);
}

void addEmergencyStep(EmergencyStep step) {
    for (auto& slot : steps) {
        if (slot.load() == step) return;
    }
    for (auto& slot : steps) {
        EmergencyStep empty = nullptr;
        if (slot.compare_exchange_strong(empty, step)) return;
    }
}

void removeEmergencyStep(EmergencyStep step) {
    for (auto& slot : steps) {
        EmergencyStep same = step;
        slot.compare_exchange_strong(same, nullptr);
    }
}

}  // namespace host
