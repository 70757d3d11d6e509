// The event trap: enabling, occurrences, delivery at statement boundaries,
// handlers, and the numbered errors for bad event numbers.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "runtime/events.h"
#include "runtime/key_poll.h"
#include "runtime/scheduler/scheduler.h"
#include "runtime/scheduler/statement_clock.h"
#include "runtime/session.h"
#include "runtime/statement_hook.h"
#include "support/keys.h"
#include "support/program.h"

using testing_support::key;
using testing_support::ProgramRun;
using testing_support::runProgram;

namespace {

int handlerRuns = 0;
std::function<void()> handlerBody;

void countingHandler() {
    ++handlerRuns;
    rt::statementHook();
    if (handlerBody) handlerBody();
    rt::statementHook();
    rt::returnFromHandler();
}

class EventTrap : public ::testing::Test {
protected:
    void SetUp() override {
        handlerRuns = 0;
        handlerBody = nullptr;
    }
    void TearDown() override { handlerBody = nullptr; }

    ProgramRun run(std::function<void()> body) { return runProgram(m, std::move(body)); }
    static std::uint8_t state(int event) { return rt::session().events.eventTable[event].state; }
    static int pending() { return rt::session().events.pendingCount; }
    void pressStop() { m.pressKey(key(machine::scan::STOP)); }

    machine::Machine m;
};

TEST_F(EventTrap, StopIsDeliveredOnceAtTheNextStatement) {
    run([&] {
        rt::setEventHandler(rt::STOP_EVENT, countingHandler);
        rt::enableEvent(rt::STOP_EVENT);
        EXPECT_EQ(state(rt::STOP_EVENT), rt::EVENT_ON);
        pressStop();
        pressStop();  // two presses before the boundary: one delivery
        EXPECT_EQ(handlerRuns, 0);
        rt::statementHook();
        EXPECT_EQ(handlerRuns, 1);
        EXPECT_EQ(state(rt::STOP_EVENT), rt::EVENT_ON);
        rt::statementHook();
        EXPECT_EQ(handlerRuns, 1);
        EXPECT_EQ(rt::pollKey(), "");  // STOP never reaches the key poll
    });
}

TEST_F(EventTrap, APressWhileTheHandlerRunsGivesOneMoreDelivery) {
    run([&] {
        rt::setEventHandler(rt::STOP_EVENT, countingHandler);
        rt::enableEvent(rt::STOP_EVENT);
        handlerBody = [&] {
            if (handlerRuns == 1) {
                pressStop();
                pressStop();
                rt::statementHook();  // suspended: remembered, not delivered
                EXPECT_EQ(state(rt::STOP_EVENT), rt::EVENT_ON | rt::EVENT_SUSPENDED | rt::EVENT_OCCURRED);
                EXPECT_EQ(handlerRuns, 1);
            }
        };
        pressStop();
        rt::statementHook();
        EXPECT_EQ(handlerRuns, 1);
        EXPECT_EQ(state(rt::STOP_EVENT), rt::EVENT_ON | rt::EVENT_OCCURRED);
        EXPECT_EQ(pending(), 1);
        rt::statementHook();
        EXPECT_EQ(handlerRuns, 2);
        rt::statementHook();
        EXPECT_EQ(handlerRuns, 2);
    });
}

TEST_F(EventTrap, UntrappedStopDoesNothingAtAll) {
    run([&] {
        pressStop();  // before enableEvent
        rt::setEventHandler(rt::STOP_EVENT, countingHandler);
        rt::enableEvent(rt::STOP_EVENT);
        rt::statementHook();
        rt::disableEvent(rt::STOP_EVENT);
        pressStop();  // after disableEvent
        EXPECT_EQ(rt::session().events.pollNeeded.load(), 0);
        EXPECT_EQ(m.keyboard.count, 0);
        rt::statementHook();
        EXPECT_EQ(rt::pollKey(), "");
    });
    EXPECT_EQ(handlerRuns, 0);
}

TEST_F(EventTrap, EnableTwiceQueuesNothing) {
    run([&] {
        rt::setEventHandler(rt::STOP_EVENT, countingHandler);
        rt::enableEvent(rt::STOP_EVENT);
        rt::enableEvent(rt::STOP_EVENT);
        EXPECT_EQ(pending(), 0);
        rt::statementHook();
    });
    EXPECT_EQ(handlerRuns, 0);
}

TEST_F(EventTrap, DisableDropsAWaitingDelivery) {
    run([&] {
        rt::setEventHandler(rt::STOP_EVENT, countingHandler);
        rt::enableEvent(rt::STOP_EVENT);
        rt::noteOccurrence(rt::STOP_EVENT);
        EXPECT_EQ(pending(), 1);
        rt::disableEvent(rt::STOP_EVENT);
        EXPECT_EQ(pending(), 0);
        EXPECT_EQ(state(rt::STOP_EVENT), 0);
        rt::enableEvent(rt::STOP_EVENT);  // the occurrence is forgotten, the handler kept
        rt::statementHook();
        EXPECT_EQ(handlerRuns, 0);
        rt::noteOccurrence(rt::STOP_EVENT);
        rt::statementHook();
        EXPECT_EQ(handlerRuns, 1);
    });
}

TEST_F(EventTrap, APressWithoutHandlerIsQueuedWhenOneIsBound) {
    run([&] {
        rt::enableEvent(rt::STOP_EVENT);
        pressStop();
        rt::statementHook();
        EXPECT_EQ(state(rt::STOP_EVENT), rt::EVENT_ON | rt::EVENT_OCCURRED);
        EXPECT_EQ(pending(), 0);
        rt::setEventHandler(rt::STOP_EVENT, countingHandler);
        EXPECT_EQ(pending(), 1);
        rt::statementHook();
        EXPECT_EQ(handlerRuns, 1);
    });
}

TEST_F(EventTrap, EventsWaitInOrderOfOccurrence) {
    std::vector<int> order;
    static std::vector<int>* seen = nullptr;
    seen = &order;
    run([&] {
        rt::setEventHandler(5, [] {
            seen->push_back(5);
            rt::returnFromHandler();
        });
        rt::setEventHandler(rt::STOP_EVENT, [] {
            seen->push_back(30);
            rt::returnFromHandler();
        });
        rt::setEventHandler(12, [] {
            seen->push_back(12);
            rt::returnFromHandler();
        });
        rt::enableEvent(0);
        for (int n = 1; n <= rt::KEY_EVENT_COUNT; ++n) EXPECT_EQ(state(n), rt::EVENT_ON) << n;
        m.pressKey(key(machine::scan::LEFT));
        pressStop();
        m.pressKey(key(machine::scan::F1 + 4, false, true));  // CTRL+f5 is f5 too
        rt::statementHook();                                  // one delivery per statement
        EXPECT_EQ(order.size(), 1u);
        rt::statementHook();
        rt::statementHook();
        rt::statementHook();
        rt::disableEvent(0);
        for (int n = 1; n <= rt::KEY_EVENT_COUNT; ++n) EXPECT_EQ(state(n), 0) << n;
    });
    // The keyboard source reports the latched keys lowest event first.
    EXPECT_EQ(order, (std::vector<int>{5, 12, 30}));
    seen = nullptr;
}

TEST_F(EventTrap, TerminatingStopsDelivery) {
    run([&] {
        rt::setEventHandler(rt::STOP_EVENT, countingHandler);
        rt::enableEvent(rt::STOP_EVENT);
        pressStop();
        rt::session().startup.terminating = true;
        rt::statementHook();
        EXPECT_EQ(pending(), 1);
    });
    EXPECT_EQ(handlerRuns, 0);
}

TEST_F(EventTrap, AHandlerThatReturnsByItselfEndsAsReturnFromHandlerWould) {
    static int plainRuns = 0;
    plainRuns = 0;
    run([&] {
        rt::setEventHandler(rt::STOP_EVENT, [] { ++plainRuns; });
        rt::enableEvent(rt::STOP_EVENT);
        rt::noteOccurrence(rt::STOP_EVENT);
        rt::statementHook();
        EXPECT_EQ(state(rt::STOP_EVENT), rt::EVENT_ON);
        EXPECT_EQ(rt::session().events.handlerDepth, 0);
    });
    EXPECT_EQ(plainRuns, 1);
}

// A handler that enables its own event again lets the next press in while
// it runs, and each delivery nests deeper: the stack runs out.
TEST_F(EventTrap, HandlersNestedTooDeepRunOutOfStack) {
    static int depth = 0;
    depth = 0;
    const ProgramRun result = run([] {
        rt::setEventHandler(rt::STOP_EVENT, [] {
            ++depth;
            rt::enableEvent(rt::STOP_EVENT);
            rt::noteOccurrence(rt::STOP_EVENT);
            rt::statementHook();
            rt::returnFromHandler();
        });
        rt::enableEvent(rt::STOP_EVENT);
        rt::noteOccurrence(rt::STOP_EVENT);
        rt::statementHook();
    });
    EXPECT_EQ(result.result.runtimeErrorCode, 0x9007);
    EXPECT_EQ(depth, rt::HANDLER_FRAMES);
}

struct ErrorCase {
    const char* name;
    std::function<void()> body;
    std::uint16_t code;
};

TEST_F(EventTrap, BadEventNumbersAndAStrayReturnAreRunTimeErrors) {
    const ErrorCase cases[] = {
        {"enable 26", [] { rt::enableEvent(26); }, 5},
        {"enable -1", [] { rt::enableEvent(-1); }, 5},
        {"enable 32", [] { rt::enableEvent(32); }, 5},
        {"disable 40", [] { rt::disableEvent(40); }, 5},
        {"handler 0", [] { rt::setEventHandler(0, countingHandler); }, 5},
        {"handler 29", [] { rt::setEventHandler(29, countingHandler); }, 5},
        {"handler 0x101", [] { rt::setEventHandler(0x101, countingHandler); }, 5},
        {"return without handler", [] { rt::returnFromHandler(); }, 3},
    };
    for (const ErrorCase& c : cases) {
        machine::Machine fresh;
        bool after = false;
        const ProgramRun result = runProgram(fresh, [&] {
            c.body();
            after = true;
        });
        EXPECT_FALSE(after) << c.name;
        EXPECT_EQ(result.result.runtimeErrorCode, c.code) << c.name;
    }
}

TEST_F(EventTrap, GoodEventNumbersAreAccepted) {
    const ProgramRun result = run([] {
        for (int n : {1, 14, 15, 25, 30, 31}) {
            rt::setEventHandler(static_cast<std::int16_t>(n), countingHandler);
            rt::enableEvent(static_cast<std::int16_t>(n));
            rt::disableEvent(static_cast<std::int16_t>(n));
        }
        rt::enableEvent(0);
        rt::disableEvent(0);
    });
    EXPECT_EQ(result.result.runtimeErrorCode, 0);
}

TEST_F(EventTrap, ResetEventsEmptiesTableAndQueueAndDisarmsKeys) {
    run([&] {
        rt::setEventHandler(rt::STOP_EVENT, countingHandler);
        rt::enableEvent(rt::STOP_EVENT);
        rt::noteOccurrence(rt::STOP_EVENT);
        rt::resetEvents();
        EXPECT_EQ(pending(), 0);
        EXPECT_EQ(state(rt::STOP_EVENT), 0);
        EXPECT_EQ(rt::session().events.eventTable[rt::STOP_EVENT].handler, nullptr);
        pressStop();
        rt::statementHook();
        EXPECT_EQ(rt::session().keyboard.keyTraps[rt::STOP_EVENT].load(), rt::KEY_TRAP_DEFINED);
    });
    EXPECT_EQ(handlerRuns, 0);
}

TEST_F(EventTrap, EveryStatementCostsItsEmulatedTime) {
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

TEST_F(EventTrap, TheHostIsServedAboutEveryMillisecond) {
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
TEST_F(EventTrap, AQuietHostIsPumpedOnlyWhenSomethingIsDue) {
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

TEST_F(EventTrap, AQuitRequestEndsTheProgramInOrder) {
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
