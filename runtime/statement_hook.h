#pragma once
// The hook the program runs before every one of its statements, and the
// batches that spare it where nothing can happen between statements.

#include <atomic>
#include <cassert>
#include <cstdint>

#include "runtime/events.h"
#include "runtime/session.h"

namespace rt {

// Out of line and cold: everything but the cheap test.
[[gnu::cold, gnu::noinline]] void statementHookSlowPath();

// When nothing has happened this is one step of the statement count and one
// look at pollNeeded. A waiting event needs no test of its own: queueing it
// cuts the countdown short (see holdCountdownForDelivery), so the next
// statement takes the slow path anyway. The count is never below 1 here, so
// the step reaching exactly zero is the test (one instruction with it).
//
// Routines that run many statements pass the event state they looked up
// once, which spares the hook the look-up.
inline void statementHook(EventState& events) {
    if (--events.statementCountdown == 0 || events.pollNeeded.load(std::memory_order_relaxed) != 0) [[unlikely]] {
        statementHookSlowPath();
    }
}

inline void statementHook() { statementHook(session().events); }

// ---- Batches ---------------------------------------------------------------
// Between two statements only the slow path itself changes what the hook
// tests: the interrupt side runs only while the slow path serves the host,
// and an event is queued (cutting the countdown short) only there or by an
// event operation of the program. So when pollNeeded is clear and the
// countdown is above the number of statements a run of code can take, none
// of their hooks can take the slow path, provided the run calls nothing that
// reaches the host, the key poll or the event operations. Such a run counts
// its statements and tests once; any other takes every hook. Either way the
// slow path runs at exactly the same statement, with the same count.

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

// Whether the next `statements` hooks would all pass without the slow path.
inline bool quietFor(const EventState& events, std::int32_t statements) {
    return detail::statementBatches && events.statementCountdown > statements &&
           events.pollNeeded.load(std::memory_order_relaxed) == 0;
}

// A statement of a run that takes every hook.
struct HookedStatement {
    EventState& events;
    void operator()() const { statementHook(events); }
};

// A statement of a run found quiet: only counted, in a local that the
// compiler keeps in a register or folds away; the count goes to the
// countdown when the run ends. Nothing inside the run reads the clock (an
// error report, which none of these runs can reach, would read it up to a
// run's statements behind).
struct CountedStatement {
    std::int32_t& counted;
    void operator()() const { ++counted; }
};

// Runs body(statementHook) with the hook each statement of the body calls:
// counted when the body's at most `mostStatements` statements are quiet,
// hooked otherwise.
template <std::int32_t mostStatements, typename Body>
inline void statementBatch(EventState& events, Body&& body) {
    if (quietFor(events, mostStatements)) [[likely]] {
        std::int32_t counted = 0;
        body(CountedStatement{counted});
        assert(counted <= mostStatements && "a batch took more statements than it declared");
        events.statementCountdown -= counted;
    } else {
        body(HookedStatement{events});
    }
}

// `count` statements that do nothing but count, as an empty counted loop
// runs them: exactly `count` hooks in a row. The run straight down to the
// statement that takes the countdown to zero is quiet, so it is one
// subtraction; that statement takes the slow path, and so on.
inline void emptyStatements(EventState& events, std::int32_t count) {
    while (count > 0) {
        if (!quietFor(events, 0)) [[unlikely]] {
            // Something waits, or the tests want every hook.
            statementHook(events);
            --count;
            continue;
        }
        const std::int32_t countdown = events.statementCountdown;
        if (count < countdown) {
            events.statementCountdown = countdown - count;
            return;
        }
        count -= countdown;
        events.statementCountdown = 0;
        statementHookSlowPath();
    }
}

}  // namespace rt
