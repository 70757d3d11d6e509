#pragma once
// A small stand-in for the PC-9801 under MS-DOS: the state and services the
// run time calls, deterministic and open to tests. A host front end owns a
// Machine and feeds it input through the HostPort it attaches.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "machine/clock.h"
#include "machine/console_input.h"
#include "machine/function_keys.h"
#include "machine/graphics.h"
#include "machine/host_port.h"
#include "machine/interrupts.h"
#include "machine/keyboard_bios.h"
#include "machine/text_screen.h"

namespace machine {

// MS-DOS ends the program: the only way out of it. Thrown by terminate() and
// caught only where the host started the program.
struct ProgramTerminated {
    int exitCode;
};

struct DosVersion {
    std::uint8_t major = 3;
    std::uint8_t minor = 30;
};

// What IOCTL "get device information" reports for a handle.
struct DeviceInfo {
    bool isDevice = true;
    bool consoleInput = true;
    bool consoleOutput = true;
};

// MS-DOS memory as the program sees it. MS-DOS loads the program into a
// block holding all the memory it can give; the program gives back what it
// does not keep. Sizes in bytes, kept in whole 16-byte paragraphs.
struct DosMemory {
    // All the memory the program's block can hold: what a 640 KB machine
    // leaves once MS-DOS, its drivers and the shell are loaded.
    std::uint32_t availableBytes = 540 * 1024;
    std::uint32_t programBlockBytes = 540 * 1024;
    bool chainDamaged = false;  // the memory control blocks are destroyed
};

enum class DosError : std::uint8_t {
    None = 0,
    MemoryChainDestroyed = 7,
    InsufficientMemory = 8,
    InvalidBlock = 9,
};

struct MachineConfig {
    DosVersion version{};
    DosMemory memory{};
    DeviceInfo standardInput{};
    DeviceInfo standardOutput{};
    bool networkInstalled = false;
    PaletteSize paletteSize = PaletteSize::Sixteen;  // the display fitted
};

// The vector table as the ROM leaves it: its own keyboard (09h) and STOP-key
// (06h) routines installed, every other entry a bare return.
InterruptVectors romInterruptVectors();

// How long one step of waiting for a key lasts. On emulated time a key is
// taken only where a step ends (the time runs on by a step each time), so
// the step is as fine as a running program's host service, a millisecond.
// On the wall clock the front end's wait wakes at once for a key, and the
// longer step only keeps an idle program from waking more often than it
// needs to.
inline constexpr std::int64_t KEY_WAIT_STEP_NS = 1'000'000;
inline constexpr std::int64_t WALL_KEY_WAIT_STEP_NS = 10'000'000;

class Machine {
public:
    explicit Machine(const MachineConfig& config = {});

    void attachHost(HostPort* host) { host_ = host; }
    HostPort* host() const { return host_; }

    // ---- Interrupts -------------------------------------------------------
    InterruptVectors vectors = romInterruptVectors();
    // Run the routine the vector points at, as the processor would.
    void raiseInterrupt(std::uint8_t vector) {
        if (InterruptHandler handler = vectors.get(vector)) handler(*this);
    }

    // ---- MS-DOS services --------------------------------------------------
    DosVersion dosVersion() const { return version_; }

    DosMemory& memory() { return memory_; }
    // Function 4Ah: resize the program's block.
    DosError resizeProgramBlock(std::uint32_t bytes);
    // The largest size the program's block could grow to.
    std::uint32_t largestProgramBlock() const { return memory_.availableBytes; }
    // Tests shrink the machine's memory with this.
    void setAvailableMemory(std::uint32_t bytes) { memory_.availableBytes = memory_.programBlockBytes = bytes; }

    DeviceInfo deviceInfo(int handle) const { return handle == 0 ? standardInput_ : standardOutput_; }
    void setDeviceInfo(int handle, DeviceInfo info) { (handle == 0 ? standardInput_ : standardOutput_) = info; }

    bool ctrlBreakChecking() const { return ctrlBreak_; }
    void setCtrlBreakChecking(bool on) { ctrlBreak_ = on; }

    TimeOfDay systemTime() const { return clock.timeOfDay(host_); }
    // systemTime() as hundredths since midnight.
    std::int32_t systemHundredths() const { return clock.hundredthsOfDay(host_); }

    // Function 06h output: one byte to the console, no translation.
    void consoleOutput(std::uint8_t byte);
    void consoleOutput(const std::vector<std::uint8_t>& bytes) {
        for (auto b : bytes) consoleOutput(b);
    }
    // Everything written to the console since the machine started (Shift-JIS,
    // escapes included), for tests.
    const std::vector<std::uint8_t>& consoleLog() const { return consoleLog_; }

    // Read one byte from handle 0 when it is not the console, without
    // waiting. Tests may give the bytes here; otherwise the host supplies them.
    InputRead readHandle0(std::uint8_t& byte);
    void setStandardInputBytes(std::vector<std::uint8_t> bytes) {
        scriptedInput_ = std::move(bytes);
        scriptedInputSet_ = true;
        scriptedInputPos_ = 0;
    }

    // Function 0Ch: discard the keys typed ahead, those the host still holds
    // included. With AL=08h the caller then waits with function 08h, which
    // reads as function 07h does (consoleInputWait).
    void discardTypeAhead();

    // Let the host deliver what it has (key interrupts, window events).
    void pumpHost() {
        if (host_) host_->pump(*this);
    }

    // The command tail in the program segment prefix: at most 127 bytes, the
    // carriage return that ends it not included.
    const std::vector<std::uint8_t>& commandTail() const { return commandTail_; }
    void setCommandTail(std::vector<std::uint8_t> tail) {
        if (tail.size() > 127) tail.resize(127);
        commandTail_ = std::move(tail);
    }

    // INT 2Ah, AH=00h: is a network installed?
    bool networkInstalled() const { return network_; }

    // Function 4Ch: end the program. Never returns.
    [[noreturn]] void terminate(int exitCode);

    // Set by the host when the user closed the window or the like: the
    // program should end in order at the next chance.
    bool quitRequested() const { return quitRequested_; }
    void requestQuit() { quitRequested_ = true; }

    // ---- Keyboard hardware ------------------------------------------------
    // A key goes down: the shift state is set from the press, then the
    // keyboard interrupt (09h) runs, or the STOP-key interrupt (06h) for STOP.
    void pressKey(const KeyPress& press);

    // Hold off the keyboard and STOP-key interrupts (CLI ... STI); keys
    // pressed meanwhile are delivered when the last hold ends.
    void holdInterrupts() { ++interruptHold_; }
    void releaseInterrupts();

    // ---- Console input and function keys ---------------------------------
    // Function 06h with DL=FFh: the next console byte without waiting;
    // false when none waits. A function or editing key gives the bytes of
    // its current assignment.
    // True when function 06h would find a byte: checked first by the key
    // poll, which runs once per crawler per frame.
    bool consoleInputWaiting() const { return !consoleInput_.idle(keyboard); }
    bool consoleInputNoWait(std::uint8_t& byte);
    // Function 07h: the next console byte, waiting for it; false only when
    // no key can ever come or the host asked to quit.
    bool consoleInputWait(std::uint8_t& byte);
    // Wait one step for host input (KEY_WAIT_STEP_NS); false when no input
    // can ever come.
    bool waitForKeyStep();
    // INT DCh with AX=0: CL=0Ch reads, CL=0Dh writes the whole assignment.
    FunctionKeyTable readFunctionKeys() const { return functionKeys_; }
    void writeFunctionKeys(const FunctionKeyTable& table) { functionKeys_ = table; }

    // ---- Hardware and BIOS ------------------------------------------------
    Clock clock;
    TextScreen textScreen;  // the text screen and the display BIOS state
    Graphics graphics;
    Keyboard keyboard;

private:
    void consoleEscape();

    HostPort* host_ = nullptr;
    DosVersion version_;
    DosMemory memory_;
    DeviceInfo standardInput_;
    DeviceInfo standardOutput_;
    bool ctrlBreak_ = true;
    bool network_ = false;
    bool quitRequested_ = false;
    ConsoleInput consoleInput_;
    FunctionKeyTable functionKeys_ = defaultFunctionKeys();
    int interruptHold_ = 0;
    std::array<KeyPress, KEY_BUFFER_ENTRIES> heldPresses_{};
    int heldCount_ = 0;
    std::vector<std::uint8_t> consoleLog_;
    std::vector<std::uint8_t> escape_;  // an escape sequence being read
    std::vector<std::uint8_t> commandTail_;
    std::vector<std::uint8_t> scriptedInput_;
    bool scriptedInputSet_ = false;
    std::size_t scriptedInputPos_ = 0;
};

}  // namespace machine
