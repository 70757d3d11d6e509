// The pace on screen: the program is held back to the wall clock by waiting
// in the front end, and however slow the pace, a request to quit or a key
// ends the wait at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "runtime/events.h"
#include "runtime/scheduler/statement_clock.h"
#include "runtime/session.h"
#include "runtime/statement_hook.h"
#include "support/keys.h"
#include "support/program.h"

namespace {

// A wall clock that moves only while the program waits, as far as it was
// asked to: a fast host. Acts once, at the first wait of the run.
class WaitingHost : public testing_support::QuietHost {
public:
    enum class Action { None, Quit, Key };
    explicit WaitingHost(Action action) : action_(action) {}

    std::int64_t monotonicNs() override { return nowNs_; }
    bool waitForInput(machine::Machine& m, std::int64_t maxWaitNs) override {
        waits.push_back(maxWaitNs);
        if (waits.size() == 1) statementsAtFirstWait = *statements;
        if (waits.size() == 1 && action_ == Action::Quit) m.requestQuit();
        if (waits.size() == 1 && action_ == Action::Key) m.pressKey(testing_support::key(machine::scan::STOP));
        if (maxWaitNs > 0) nowNs_ += maxWaitNs;
        return !m.quitRequested();
    }

    const std::int64_t* statements = nullptr;  // the program's count so far
    std::vector<std::int64_t> waits;
    std::int64_t statementsAtFirstWait = -1;

private:
    Action action_;
    std::int64_t nowNs_ = 1'000'000'000;
};

struct PacedRun {
    std::int64_t statements = 0;
    std::int64_t emulatedNs = 0;
    std::int64_t wallNs = 0;
};

constexpr int TOTAL = rt::HOST_SERVICE_STATEMENTS * 60;

PacedRun runPaced(WaitingHost& host, double factor) {
    machine::Machine m;
    m.attachHost(&host);
    m.clock.start(machine::Clock::Source::Wall, 0, host.monotonicNs());
    m.clock.setPaceFactor(factor);
    PacedRun run;
    host.statements = &run.statements;
    const std::int64_t wallStart = host.monotonicNs();
    testing_support::runProgram(m, [&] {
        const std::int64_t start = m.clock.emulatedNs();
        rt::Session& session = rt::session();
        for (int i = 0; i < TOTAL; ++i) {
            rt::statementHook(session);
            ++run.statements;
        }
        run.emulatedNs = m.clock.emulatedNs() - start;
    });
    run.wallNs = host.monotonicNs() - wallStart;
    m.attachHost(nullptr);
    return run;
}

TEST(Pacing, AQuitDuringASlowPaceEndsTheRunAtTheNextStatement) {
    for (double factor : {1e-300, 1e-9, 0.001, 0.5, 1.0}) {
        WaitingHost host(WaitingHost::Action::Quit);
        const PacedRun run = runPaced(host, factor);
        ASSERT_EQ(host.waits.size(), 1u) << factor;
        // Not one statement more after the wait that was told to quit.
        EXPECT_EQ(run.statements, host.statementsAtFirstWait) << factor;
    }
}

TEST(Pacing, AKeyDuringASlowPaceEndsTheWaitAndTheProgramRunsOn) {
    for (double factor : {1e-300, 0.001}) {
        WaitingHost host(WaitingHost::Action::Key);
        const PacedRun run = runPaced(host, factor);
        EXPECT_EQ(run.statements, TOTAL) << factor;
        // One wait cut short by the key; every later one a bounded slice.
        ASSERT_GE(host.waits.size(), 2u) << factor;
        for (std::int64_t wait : host.waits) {
            EXPECT_GT(wait, 0) << factor;
            EXPECT_LE(wait, 10'000'000'000LL) << factor;
        }
    }
}

TEST(Pacing, TheWallClockFollowsTheEmulatedTimeAtTheFactor) {
    for (double factor : {0.5, 1.0, 2.0}) {
        WaitingHost host(WaitingHost::Action::None);
        const PacedRun run = runPaced(host, factor);
        EXPECT_EQ(run.statements, TOTAL) << factor;
        // Held to the pace, a few milliseconds behind at most (the shortest
        // wait worth making, and a service's worth of statements).
        const double expectedWallNs = static_cast<double>(run.emulatedNs) / factor;
        EXPECT_GT(run.wallNs, 0) << factor;
        EXPECT_NEAR(static_cast<double>(run.wallNs), expectedWallNs, 6'000'000.0 / factor) << factor;
    }
}

}  // namespace
