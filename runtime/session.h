#pragma once
// All the run time's program-wide state for one run of the program on one
// machine. A run starts with a fresh Session, so every variable starts at
// zero as the program expects, and tests can run the program again and again.

#include <cstdint>

#include "machine/machine.h"
#include "runtime/current_scope.h"
#include "runtime/events.h"
#include "runtime/key_poll_state.h"
#include "runtime/keyboard.h"
#include "runtime/memory.h"
#include "runtime/numbers.h"
#include "runtime/scheduler/scheduler.h"
#include "runtime/screen.h"

namespace rt {

struct StartupState {
    std::uint16_t runtimeErrorCode = 0;
    bool terminating = false;
    bool inputRedirected = false;
    bool outputRedirected = false;
    // What start-up changed, so that termination undoes exactly that.
    bool trapVectorsSaved = false;
    bool servicesStarted = false;  // screen and keyboard taken over
    bool ctrlBreakSaved = false;
    bool savedCtrlBreak = false;
    machine::InterruptHandler savedDivideError = nullptr;
    machine::InterruptHandler savedOverflow = nullptr;
    machine::InterruptHandler savedCriticalError = nullptr;
};

struct Session {
    explicit Session(machine::Machine& m) : machine(m) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    machine::Machine& machine;
    StartupState startup;
    TableStorage tables;
    NumberState numbers;
    ScreenState screen;
    EventState events;
    // Beside the events: the statement hook tests a field of each.
    Scheduler scheduler;
    KeyPollState keyPoll;
    KeyboardState keyboard;
};

namespace detail {
extern Session* currentSession;
}

// The session of the run in progress.
inline Session& session() { return *detail::currentSession; }
inline machine::Machine& currentMachine() { return detail::currentSession->machine; }
inline bool hasSession() { return detail::currentSession != nullptr; }

// Makes a fresh session current for its lifetime (tests use it to reach a
// service without running the whole start-up).
class SessionScope : public OwnedCurrentScope<Session> {
public:
    explicit SessionScope(machine::Machine& m) : OwnedCurrentScope(detail::currentSession, m) {}
};

}  // namespace rt
