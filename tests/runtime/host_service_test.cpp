// What the scheduler does for the host: every statement costs its emulated
// time, the host is served about every millisecond (and not pumped while it
// has nothing due), and a request to quit ends the program in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "runtime/scheduler/scheduler.h"
#include "runtime/session.h"
#include "runtime/statement_hook.h"
#include "support/program.h"
#include "support/quiet_host.h"

using testing_support::ProgramRun;
using testing_support::runProgram;

namespace {

class HostService : public ::testing::Test {
protected:
    ProgramRun run(std::function<void()> body) { return runProgram(m, std::move(body)); }

    machine::Machine m;
};

TEST_F(HostService, EveryStatementCostsItsEmulatedTime) {
    std::int64_t spent = 0;
    std::int64_t atEnd = 0;
    run([&] {
        const std::int64_t before = m.clock.emulatedNs();
        for (int i = 0; i < 1000; ++i) rt::statementHook();
        spent = m.clock.emulatedNs() - before;
        atEnd = m.clock.emulatedNs();
    });
    EXPECT_EQ(spent, 1000 * rt::STATEMENT_COST_NS);
    EXPECT_EQ(m.clock.emulatedNs(), atEnd);  // the last batch stays counted after the run
}

TEST_F(HostService, TheHostIsServedAboutEveryMillisecond) {
    struct CountingHost : testing_support::QuietHost {
        int pumps = 0;
        void pump(machine::Machine&) override { ++pumps; }
    } host;
    m.attachHost(&host);
    run([&] {
        for (int i = 0; i < rt::HOST_SERVICE_STATEMENTS * 10; ++i) rt::statementHook();
    });
    m.attachHost(nullptr);
    EXPECT_EQ(host.pumps, 10);
    EXPECT_NEAR(static_cast<double>(rt::HOST_SERVICE_STATEMENTS * rt::STATEMENT_COST_NS), 1e6, 1e4);
}

// A host that says it has nothing due before a time is pumped at the first
// service at or after it, and then at every service again; the clock reads
// as with a pump at every service.
TEST_F(HostService, AQuietHostIsPumpedOnlyWhenSomethingIsDue) {
    constexpr int STATEMENTS = rt::HOST_SERVICE_STATEMENTS * 10;
    constexpr std::int64_t QUIET_UNTIL_NS = 5 * rt::HOST_SERVICE_STATEMENTS * rt::STATEMENT_COST_NS + 1;
    struct QuietOnceHost : testing_support::QuietHost {
        std::int64_t quietUntil = 0;
        std::vector<std::int64_t> pumpsAt;
        void pump(machine::Machine& m) override { pumpsAt.push_back(m.clock.emulatedNs()); }
        std::int64_t quietUntilNs(const machine::Machine&) override { return std::exchange(quietUntil, 0); }
    };
    struct Run {
        std::vector<std::int64_t> pumpsAt;  // from the body's start
        std::vector<std::int64_t> readings;
    };
    auto runWith = [](bool skipping) {
        machine::Machine machine;
        QuietOnceHost host;
        machine.attachHost(&host);
        Run run;
        testing_support::runProgram(machine, [&] {
            std::optional<rt::PumpAtEveryService> eachPump;
            if (!skipping) eachPump.emplace();
            const std::int64_t start = machine.clock.emulatedNs();
            host.pumpsAt.clear();
            host.quietUntil = start + QUIET_UNTIL_NS;  // said at the body's first pump only
            for (int i = 0; i < STATEMENTS; ++i) {
                rt::statementHook();
                run.readings.push_back(machine.clock.emulatedNs() - start);
            }
            for (const std::int64_t at : host.pumpsAt) run.pumpsAt.push_back(at - start);
        });
        machine.attachHost(nullptr);
        return run;
    };
    const Run skipping = runWith(true);
    const Run every = runWith(false);
    EXPECT_EQ(skipping.readings, every.readings);
    EXPECT_EQ(every.readings.back(), STATEMENTS * rt::STATEMENT_COST_NS);
    ASSERT_EQ(every.pumpsAt.size(), 10u);
    std::vector<std::int64_t> expected;
    for (const std::int64_t at : every.pumpsAt) {
        if (at == every.pumpsAt.front() || at >= QUIET_UNTIL_NS) expected.push_back(at);
    }
    EXPECT_EQ(skipping.pumpsAt, expected);
    EXPECT_EQ(expected.size(), 6u);
}

TEST_F(HostService, AQuitRequestEndsTheProgramInOrder) {
    struct QuittingHost : testing_support::QuietHost {
        void pump(machine::Machine& machine) override { machine.requestQuit(); }
    } host;
    m.attachHost(&host);
    int statements = 0;
    const ProgramRun result = run([&] {
        for (;;) {
            rt::statementHook();
            ++statements;
        }
    });
    m.attachHost(nullptr);
    EXPECT_EQ(result.result.exitCode, 0);
    EXPECT_EQ(result.result.runtimeErrorCode, 0);
    EXPECT_EQ(statements, rt::HOST_SERVICE_STATEMENTS - 1);
}

}  // namespace
