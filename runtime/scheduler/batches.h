#pragma once
// Batches of statements: the statement hook spared where nothing can happen
// between statements.
//
// Between two statements only the slow path itself changes what the hook
// tests: the interrupt side runs only while the slow path serves the host,
// and an event is queued (cutting the countdown short) only there or by an
// event operation of the program. So when pollNeeded is clear and the
// countdown is above the number of statements a run of code can take, none
// of their hooks can take the slow path, provided the run calls nothing that
// reaches the host, the key poll or the event operations. Such a run counts
// its statements and tests once; any other takes every hook. Either way the
// slow path runs at exactly the same statement, with the same count.

#include <atomic>
#include <cassert>
#include <cstdint>

#include "runtime/scheduler/scheduler.h"
#include "runtime/session.h"
#include "runtime/statement_hook.h"

namespace rt {

// Whether the next `statements` hooks would all pass without the slow path.
inline bool quietFor(const Session& s, std::int32_t statements) {
    return detail::statementBatches && s.scheduler.statementCountdown > statements &&
           s.events.pollNeeded.load(std::memory_order_relaxed) == 0;
}

// A statement of a run that takes every hook.
struct HookedStatement {
    Session& session;
    void operator()() const { statementHook(session); }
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

// A run that takes every hook. Only here can the host be served inside it.
template <typename Run>
inline void hookedRun(Session& s, Run&& run) {
    s.scheduler.batchRunning = true;
    run();
    s.scheduler.batchRunning = false;
    // An end that waited for the run comes at the next statement.
    if (s.scheduler.endWaiting) [[unlikely]]
        holdCountdownForDelivery(s.scheduler);
}

// Runs body(statementHook) with the hook each statement of the body calls:
// counted when the body's at most `mostStatements` statements are quiet,
// hooked otherwise.
template <std::int32_t mostStatements, typename Body>
inline void statementBatch(Session& s, Body&& body) {
    if (quietFor(s, mostStatements)) [[likely]] {
        std::int32_t counted = 0;
        body(CountedStatement{counted});
        assert(counted <= mostStatements && "a batch took more statements than it declared");
        s.scheduler.statementCountdown -= counted;
    } else {
        hookedRun(s, [&] { body(HookedStatement{s}); });
    }
}

// A statement of a quiet run that the run always takes, whatever its
// branches do: the run declares how many there are, so they are counted
// once, when it ends. Debug builds count them one by one and check.
struct FixedStatement {
#ifndef NDEBUG
    std::int32_t& taken;
    void operator()() const { ++taken; }
#else
    void operator()() const {}
#endif
};

// statementBatch for a body of exactly `fixedStatements` statements outside
// its branches and at most `mostStatements` in all:
// body(statementHook, branchHook), the first for the fixed statements, the
// second for those inside branches. Quiet, only the branches' are counted
// as they run.
template <std::int32_t mostStatements, std::int32_t fixedStatements, typename Body>
inline void statementBatchWithBranches(Session& s, Body&& body) {
    static_assert(fixedStatements <= mostStatements);
    if (quietFor(s, mostStatements)) [[likely]] {
        std::int32_t counted = 0;
#ifndef NDEBUG
        std::int32_t fixed = 0;
        body(FixedStatement{fixed}, CountedStatement{counted});
        assert(fixed == fixedStatements && "a batch took other than its fixed statements");
#else
        body(FixedStatement{}, CountedStatement{counted});
#endif
        counted += fixedStatements;
        assert(counted <= mostStatements && "a batch took more statements than it declared");
        s.scheduler.statementCountdown -= counted;
    } else {
        hookedRun(s, [&] { body(HookedStatement{s}, HookedStatement{s}); });
    }
}

// `count` statements that do nothing but count, as an empty counted loop
// runs them: exactly `count` hooks in a row. The run straight down to the
// statement that takes the countdown to zero is quiet, so it is one
// subtraction; that statement takes the slow path, and so on.
inline void emptyStatements(Session& s, std::int32_t count) {
    while (count > 0) {
        if (!quietFor(s, 0)) [[unlikely]] {
            // Something waits, or the tests want every hook.
            statementHook(s);
            --count;
            continue;
        }
        const std::int32_t countdown = s.scheduler.statementCountdown;
        if (count < countdown) {
            s.scheduler.statementCountdown = countdown - count;
            return;
        }
        count -= countdown;
        s.scheduler.statementCountdown = 0;
        statementHookSlowPath();
    }
}

}  // namespace rt
