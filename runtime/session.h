#pragma once
// All the run time's program-wide state for one run of the program on one
// machine. A run starts with a fresh Session, so every variable starts at
// zero as the program expects, and tests can run the program again and again.

#include <cstdint>

#include "machine/machine.h"
#include "runtime/current_scope.h"
#include "runtime/events.h"
#include "runtime/keyboard.h"
#include "runtime/memory.h"
#include "runtime/numbers.h"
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

// Where the emulated time and the wall clock were last put side by side.
struct PacingState {
    bool started = false;
    std::int64_t originEmulatedNs = 0;
    std::int64_t originWallNs = 0;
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
    KeyboardState keyboard;
    PacingState pacing;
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
