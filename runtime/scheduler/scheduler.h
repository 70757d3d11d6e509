#pragma once
// The scheduler's state: how the program's statements are counted against
// emulated time, and when the host is served. The event trap, the key poll
// and the keyboard know nothing of it beyond the few notes they send it
// (an event waits, the clock moved on without statements, a pause can
// never end).

#include <cstdint>

namespace rt {

// The statement hook counts statements down from this many between two
// services of the host (clock, input): about a millisecond of emulated time.
inline constexpr std::int32_t HOST_SERVICE_STATEMENTS = 263;

// The emulated cost of one statement: a frame of 8 crawlers (about 8 × 25
// statements and 5000 counts of the delay loop) takes about 20 ms, as on
// the reference machine.
inline constexpr std::int64_t STATEMENT_COST_NS = 3'800;

// Where the emulated time and the wall clock were last put side by side.
struct PacingState {
    bool started = false;
    std::int64_t originEmulatedNs = 0;
    std::int64_t originWallNs = 0;
};

struct Scheduler {
    // Statements until the next host service, and the count at the last
    // addition to the emulated clock. Between two statements the countdown
    // is never below 1: the hook's step takes it to exactly zero when due.
    std::int32_t statementCountdown = HOST_SERVICE_STATEMENTS;
    std::int32_t countdownAtSync = HOST_SERVICE_STATEMENTS;
    // What the countdown had left when a waiting event cut it to zero; both
    // counts above are shifted by it, so their difference (the statements
    // not yet added to the clock) stays exact.
    std::int32_t heldStatements = 0;
    // The host has nothing to deliver before this emulated time (what it
    // said after its last pump): services before then do not pump it.
    std::int64_t hostQuietUntilNs = 0;
    // A batch runs statement by statement, so the host can be served in
    // the middle of it; an end from outside the program then waits for
    // the batch's last statement (endFromOutside), so that no crawler step
    // is left half done: the trace, the screenshot and a recording agree.
    bool batchRunning = false;
    bool endWaiting = false;
    PacingState pacing;
};

// An event waits: the next statement must take the hook's slow path. The
// countdown goes to one and what it had left beyond that is held back.
inline void holdCountdownForDelivery(Scheduler& s) {
    // The next statement's step takes the countdown to zero.
    const std::int32_t left = s.statementCountdown - 1;
    s.heldStatements += left;
    s.countdownAtSync -= left;
    s.statementCountdown = 1;
}

// The slow path has begun: the held statements count again.
inline void releaseHeldCountdown(Scheduler& s) {
    s.statementCountdown += s.heldStatements;
    s.countdownAtSync += s.heldStatements;
    s.heldStatements = 0;
}

namespace detail {
inline bool statementBatches = true;
// Whether the host service skips the pumps a host said would find nothing.
inline bool quietPumpsSkipped = true;

// Off for a scope, on again after it.
class SwitchOff {
public:
    explicit SwitchOff(bool& on) : on_(on), previous_(on) { on = false; }
    ~SwitchOff() { on_ = previous_; }
    SwitchOff(const SwitchOff&) = delete;
    SwitchOff& operator=(const SwitchOff&) = delete;

private:
    bool& on_;
    bool previous_;
};
}  // namespace detail

// Tests turn batches off to compare the program with itself, statement by
// statement; process-wide, like the program's observer.
class StatementBatchesOff : detail::SwitchOff {
public:
    StatementBatchesOff() : SwitchOff(detail::statementBatches) {}
};

// And pump the host at every service, whatever it said was due.
class PumpAtEveryService : detail::SwitchOff {
public:
    PumpAtEveryService() : SwitchOff(detail::quietPumpsSkipped) {}
};

}  // namespace rt
