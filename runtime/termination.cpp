#include "runtime/termination.h"

#include "runtime/error_codes.h"
#include "runtime/keyboard.h"
#include "runtime/messages.h"
#include "runtime/scheduler/host_service.h"
#include "runtime/screen.h"
#include "runtime/session.h"

namespace rt {

namespace {

constexpr int ERROR_PAUSE_COUNTS = 200 * 1000;

// The prompt's wait: a console byte that is a key. SHIFT, CTRL and the lock
// keys alone are stored without a character and are no key, as for pollKey;
// nor is CTRL+S, the pause key (the keyboard hook takes it once installed).
void waitForAnyKey(machine::Machine& m) {
    constexpr std::uint8_t CTRL_S = 0x13;
    std::uint8_t byte = 0;
    while (m.consoleInputWait(byte)) {
        if (byte != 0 && byte != CTRL_S) return;
    }
}

void errorPause() {
    Session& s = session();
    if (s.startup.runtimeErrorCode == 0 || s.startup.inputRedirected || s.startup.outputRedirected) return;
    detail::writeText(messageText(MESSAGE_LINE_END));
    detail::writeText(messageText(MESSAGE_PRESS_ANY_KEY));
    // The short delay before the keys are flushed; only its length is free.
    for (volatile int count = 0; count < ERROR_PAUSE_COUNTS;) {
        count = count + 1;
    }
    s.machine.discardTypeAhead();
    waitForAnyKey(s.machine);
    detail::writeText(messageText(MESSAGE_LINE_END));
}

// A start-up failure skips the ordinary restore steps; what the start-up
// had already done is undone all the same, so nothing is left taken over.
void restoreWhatStartUpTook(Session& s) {
    machine::Machine& m = s.machine;
    if (s.startup.servicesStarted) {
        s.startup.servicesStarted = false;
        restoreScreen();
        restoreKeyboard();
    }
    if (s.startup.ctrlBreakSaved) {
        s.startup.ctrlBreakSaved = false;
        m.setCtrlBreakChecking(s.startup.savedCtrlBreak);
    }
    if (s.startup.trapVectorsSaved) {
        s.startup.trapVectorsSaved = false;
        m.vectors.set(machine::VECTOR_DIVIDE_ERROR, s.startup.savedDivideError);
        m.vectors.set(machine::VECTOR_OVERFLOW, s.startup.savedOverflow);
        m.vectors.set(machine::VECTOR_CRITICAL_ERROR, s.startup.savedCriticalError);
    }
}

}  // namespace

namespace detail {

void writeText(const Text& text) {
    for (char ch : text) currentMachine().consoleOutput(static_cast<std::uint8_t>(ch));
}

[[noreturn]] void terminationSequence(int exitCode) {
    Session& s = session();
    const bool reentered = s.startup.terminating;
    s.startup.terminating = true;
    if (!reentered) noteProgramEnding();
    if (!reentered && s.startup.runtimeErrorCode < STARTUP_FIRST_CODE) {
        errorPause();
    }
    restoreWhatStartUpTook(s);
    s.machine.terminate(exitCode);
}

}  // namespace detail

void endProgram() {
    session().startup.runtimeErrorCode = 0;
    detail::terminationSequence();
}

bool terminating() { return session().startup.terminating; }

}  // namespace rt
