#include "runtime/startup.h"
#include "runtime/error_codes.h"

#include <cstdio>

#include "runtime/events.h"
#include "runtime/keyboard.h"
#include "runtime/messages.h"
#include "runtime/scheduler/host_service.h"
#include "runtime/screen.h"
#include "runtime/session.h"

namespace rt {

namespace detail {
Session* currentSession = nullptr;
}

namespace {

// The program's data area (data, heap and stack), as the start-up lays it out.
constexpr std::uint32_t DATA_AREA_BYTES = 64 * 1024;
constexpr std::uint32_t STATIC_DATA_BYTES = 4 * 1024;
constexpr std::uint32_t STACK_BYTES = 8 * 1024;
constexpr std::uint32_t PROGRAM_IMAGE_BYTES = 24 * 1024;
constexpr std::uint32_t STRING_SPACE_BYTES = 16 * 1024;
constexpr std::uint32_t MAIN_FRAME_BYTES = 64;
constexpr int ERROR_PAUSE_COUNTS = 200 * 1000;

void writeText(const Text& text) {
    for (char ch : text) currentMachine().consoleOutput(static_cast<std::uint8_t>(ch));
}

void divideErrorTrap(machine::Machine&) { raiseRuntimeError(ERROR_DIVISION_BY_ZERO); }
void overflowTrap(machine::Machine&) { raiseRuntimeError(ERROR_OVERFLOW); }
// The program opens no files, so a critical error can only come from a
// device it does not use: fail the call and go on.
void criticalErrorTrap(machine::Machine&) {}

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
    writeText(messageText(MESSAGE_LINE_END));
    writeText(messageText(MESSAGE_PRESS_ANY_KEY));
    // The short delay before the keys are flushed; only its length is free.
    for (volatile int count = 0; count < ERROR_PAUSE_COUNTS;) {
        count = count + 1;
    }
    s.machine.discardTypeAhead();
    waitForAnyKey(s.machine);
    writeText(messageText(MESSAGE_LINE_END));
}

[[noreturn]] void terminationSequence(int exitCode = 0) {
    Session& s = session();
    machine::Machine& m = s.machine;
    const bool reentered = s.startup.terminating;
    s.startup.terminating = true;
    if (!reentered) noteProgramEnding();
    if (!reentered && s.startup.runtimeErrorCode < STARTUP_FIRST_CODE) {
        errorPause();
    }
    // A start-up failure skips the ordinary restore steps; undo what the
    // start-up had already done all the same, so nothing is left taken over.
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
    m.terminate(exitCode);
}

void hex4(Text& out, std::uint16_t value) {
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", value);
    out += digits;
}

[[noreturn]] void startUpFailure(std::uint16_t code) {
    session().startup.runtimeErrorCode = code;
    writeText(errorReport(code, {}));
    terminationSequence();
}

void checkMemory(machine::DosError error) {
    if (error == machine::DosError::None) return;
    startUpFailure(error == machine::DosError::MemoryChainDestroyed ? STARTUP_MEMORY_CHAIN_DESTROYED
                                                                    : STARTUP_HEAP_INVALID);
}

void runStartUp(MainRoutine mainRoutine) {
    Session& s = session();
    machine::Machine& m = s.machine;

    // 1. Version: below 2 there is no way even to report.
    const machine::DosVersion version = m.dosVersion();
    if (version.major < 2) m.terminate(0);

    // 2. Keep only the program image and its data area.
    checkMemory(m.resizeProgramBlock(PROGRAM_IMAGE_BYTES + DATA_AREA_BYTES));
    // 3. The real-number support keeps no working stack here.

    // 4. Version 2.10 or later.
    if (version.major == 2 && version.minor < 10) startUpFailure(STARTUP_DOS_TOO_OLD);

    // 5. Error traps.
    s.startup.savedDivideError = m.vectors.get(machine::VECTOR_DIVIDE_ERROR);
    s.startup.savedOverflow = m.vectors.get(machine::VECTOR_OVERFLOW);
    s.startup.savedCriticalError = m.vectors.get(machine::VECTOR_CRITICAL_ERROR);
    s.startup.trapVectorsSaved = true;
    m.vectors.set(machine::VECTOR_DIVIDE_ERROR, divideErrorTrap);
    m.vectors.set(machine::VECTOR_OVERFLOW, overflowTrap);
    m.vectors.set(machine::VECTOR_CRITICAL_ERROR, criticalErrorTrap);

    // 6. Screen and keyboard.
    s.startup.servicesStarted = true;
    initScreen();
    initKeyboard();

    // 7. The heap lies between the end of the stack and the end of the data area.
    if (STATIC_DATA_BYTES + STACK_BYTES > DATA_AREA_BYTES) startUpFailure(STARTUP_NO_MEMORY);
    const std::uint32_t heapBytes = DATA_AREA_BYTES - STATIC_DATA_BYTES - STACK_BYTES;

    // 8. Everything else MS-DOS offers becomes the table storage.
    const std::uint32_t keptBytes = m.memory().programBlockBytes;
    checkMemory(m.resizeProgramBlock(m.largestProgramBlock()));
    s.tables.reset(m.memory().programBlockBytes - keptBytes);

    // 9. Redirection and Ctrl-Break.
    auto redirected = [](machine::DeviceInfo info) {
        return !info.isDevice || (!info.consoleInput && !info.consoleOutput);
    };
    s.startup.outputRedirected = redirected(m.deviceInfo(1));
    s.startup.inputRedirected = redirected(m.deviceInfo(0));
    s.startup.savedCtrlBreak = m.ctrlBreakChecking();
    s.startup.ctrlBreakSaved = true;
    m.setCtrlBreakChecking(false);

    // 10. String space.
    if (heapBytes < STRING_SPACE_BYTES) raiseRuntimeError(ERROR_OUT_OF_MEMORY);

    // 11. Empty event trap.
    resetEvents();

    // 12. The main routine's frame.
    if (STACK_BYTES < MAIN_FRAME_BYTES) startUpFailure(FATAL_STACK_OVERFLOW);

    // 13. The main routine ends the program itself; one that returns ends it
    // in order.
    mainRoutine();
    endProgram();
}

}  // namespace

RunResult startUp(machine::Machine& machine, MainRoutine mainRoutine) {
    SessionScope scope(machine);
    RunResult result;
    try {
        runStartUp(mainRoutine);
    } catch (const machine::ProgramTerminated& end) {
        result.exitCode = end.exitCode;
    }
    result.runtimeErrorCode = scope.get().startup.runtimeErrorCode;
    return result;
}

Text commandTail() {
    const std::vector<std::uint8_t>& raw = currentMachine().commandTail();
    Text out;
    std::size_t i = 0;
    while (i < raw.size() && raw[i] == 0x20) ++i;
    for (; i < raw.size(); ++i) {
        const std::uint8_t b = raw[i];
        if (b == 0x00 || b == 0x0D) break;
        if (machine::isShiftJisLead(b)) {
            out += static_cast<char>(b);
            if (i + 1 < raw.size() && raw[i + 1] != 0x00 && raw[i + 1] != 0x0D) {
                out += static_cast<char>(raw[++i]);
            }
            continue;
        }
        out += static_cast<char>((b >= 'a' && b <= 'z') ? b - 'a' + 'A' : b);
    }
    return out;
}

void endProgram() {
    session().startup.runtimeErrorCode = 0;
    terminationSequence();
}

Text errorReport(std::uint16_t code, CodeLocation location) {
    const Text lineEnd = messageText(MESSAGE_LINE_END);
    Text out = lineEnd;
    out += messageText(messageKeyOf(code));
    if (code < STARTUP_FIRST_CODE) {
        out += lineEnd;
        out += messageText(MESSAGE_MODULE);
        out += MODULE_NAME;
        out += messageText(MESSAGE_AT_ADDRESS);
        hex4(out, location.segment);
        out += ':';
        hex4(out, location.offset);
    }
    out += lineEnd;
    return out;
}

void raiseRuntimeErrorAt(std::uint16_t code, CodeLocation location) {
    Session& s = session();
    if (s.startup.terminating) terminationSequence();  // no second report
    s.startup.runtimeErrorCode = code;
    writeText(errorReport(code, location));
    terminationSequence();
}

void raiseRuntimeError(std::uint16_t code, std::source_location where) {
    raiseRuntimeErrorAt(code, codeLocationOf(where));
}

void lowLevelFailure(std::uint16_t key) {
    session().startup.runtimeErrorCode = key;
    writeText(messageText(MESSAGE_LOW_LEVEL_PREFIX));
    writeText(messageText(key));
    writeText(messageText(MESSAGE_LINE_END));
    terminationSequence(255);  // codes of 0x9800 and above skip the pause
}

bool terminating() { return session().startup.terminating; }
bool inputRedirected() { return session().startup.inputRedirected; }
bool outputRedirected() { return session().startup.outputRedirected; }

}  // namespace rt
