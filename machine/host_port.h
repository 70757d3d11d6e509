#pragma once
// What the machine asks of the host it runs on. The machine itself is pure
// state; a front end (window, terminal, headless) implements this interface
// and turns host events into machine interrupts.

#include <cstdint>
#include <span>

namespace machine {

class Machine;

// What one read of standard input found: a byte, none yet (a pipe whose
// writer has sent nothing more so far), or the end of the input.
enum class InputRead { Byte, NothingYet, End };

class HostPort {
public:
    virtual ~HostPort() = default;

    // Deliver pending host input to the machine (key presses become keyboard
    // interrupts) and show the picture if it changed. Never blocks.
    virtual void pump(Machine& machine) = 0;

    // Block for at most maxWaitNs or until host input may have arrived, then
    // pump. Returns false when no input can ever arrive any more (a headless
    // run whose scripted keys are spent), so that a wait for a key ends
    // instead of hanging.
    virtual bool waitForInput(Machine& machine, std::int64_t maxWaitNs) = 0;

    // Asked after each pump: the emulated time (the machine's clock) before
    // which another pump would find nothing to deliver and change nothing,
    // so that the run time's regular service need not pump until then. A
    // front end with input from outside (window, terminal) pumps at every
    // service, as the default asks.
    virtual std::int64_t quietUntilNs(const Machine& /*machine*/) { return 0; }

    // The program is about to start animation frame `frame` (1 for the
    // first): input scripted for that frame is delivered now.
    virtual void frameStarting(Machine& /*machine*/, std::int32_t /*frame*/) {}

    // The program's work is over: the run time is about to end it and hand
    // the screen back. The picture now is the one the program left.
    virtual void programEnding(Machine& /*machine*/) {}

    // Bytes the program wrote to the console, Shift-JIS, console escapes
    // already taken out.
    virtual void consoleOutput(std::span<const std::uint8_t> bytes) = 0;

    // Read one byte of standard input (handle 0) when it is redirected.
    // Never blocks.
    virtual InputRead readStandardInput(std::uint8_t& byte) = 0;

    // A monotonic clock in nanoseconds, for the wall-clock time of day and
    // for pacing (which waits through waitForInput()).
    virtual std::int64_t monotonicNs() = 0;
};

}  // namespace machine
