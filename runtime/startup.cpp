#include "runtime/startup.h"

#include "runtime/error_codes.h"
#include "runtime/events.h"
#include "runtime/keyboard.h"
#include "runtime/screen.h"
#include "runtime/session.h"

namespace rt {

namespace {

// The program's data area (data, heap and stack), as the start-up lays it out.
constexpr std::uint32_t DATA_AREA_BYTES = 64 * 1024;
constexpr std::uint32_t STATIC_DATA_BYTES = 4 * 1024;
constexpr std::uint32_t STACK_BYTES = 8 * 1024;
constexpr std::uint32_t PROGRAM_IMAGE_BYTES = 24 * 1024;
constexpr std::uint32_t STRING_SPACE_BYTES = 16 * 1024;
constexpr std::uint32_t MAIN_FRAME_BYTES = 64;

void divideErrorTrap(machine::Machine&) { raiseRuntimeError(ERROR_DIVISION_BY_ZERO); }
void overflowTrap(machine::Machine&) { raiseRuntimeError(ERROR_OVERFLOW); }
// The program opens no files, so a critical error can only come from a
// device it does not use: fail the call and go on.
void criticalErrorTrap(machine::Machine&) {}

[[noreturn]] void startUpFailure(std::uint16_t code) {
    session().startup.runtimeErrorCode = code;
    detail::writeText(errorReport(code, {}));
    detail::terminationSequence();
}

void checkMemory(machine::DosError error) {
    if (error == machine::DosError::None) return;
    startUpFailure(error == machine::DosError::MemoryChainDestroyed ? STARTUP_MEMORY_CHAIN_DESTROYED
                                                                    : STARTUP_HEAP_INVALID);
}

// The old vectors are kept for the termination to put back.
void takeOverErrorTraps(Session& s) {
    machine::Machine& m = s.machine;
    s.startup.savedDivideError = m.vectors.get(machine::VECTOR_DIVIDE_ERROR);
    s.startup.savedOverflow = m.vectors.get(machine::VECTOR_OVERFLOW);
    s.startup.savedCriticalError = m.vectors.get(machine::VECTOR_CRITICAL_ERROR);
    s.startup.trapVectorsSaved = true;
    m.vectors.set(machine::VECTOR_DIVIDE_ERROR, divideErrorTrap);
    m.vectors.set(machine::VECTOR_OVERFLOW, overflowTrap);
    m.vectors.set(machine::VECTOR_CRITICAL_ERROR, criticalErrorTrap);
}

// A handle that is not the console (a file, or a device that is neither
// console input nor output) counts as redirected.
void noteRedirection(Session& s) {
    auto redirected = [](machine::DeviceInfo info) {
        return !info.isDevice || (!info.consoleInput && !info.consoleOutput);
    };
    s.startup.outputRedirected = redirected(s.machine.deviceInfo(1));
    s.startup.inputRedirected = redirected(s.machine.deviceInfo(0));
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
    takeOverErrorTraps(s);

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
    noteRedirection(s);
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

bool inputRedirected() { return session().startup.inputRedirected; }
bool outputRedirected() { return session().startup.outputRedirected; }

}  // namespace rt
