// The event trap: enabling, occurrences, delivery at statement boundaries,
// handlers, and the numbered errors for bad event numbers.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "runtime/events.h"
#include "runtime/key_poll.h"
#include "runtime/session.h"
#include "runtime/statement_hook.h"
#include "support/keys.h"
#include "support/program.h"

using testing_support::key;
using testing_support::ProgramRun;
using testing_support::runProgram;

namespace {

// The handlers bound here are plain functions or lambdas without captures, so what they share with
// a test has to live outside it. SetUp clears both variables before each test.
int handlerRuns = 0;
std::function<void()> handlerBody;

// Behaves like a handler in a program: it passes a statement boundary before and after its body
// and then returns from the event. Its own event is suspended meanwhile, so these two hooks do not
// enter it again for that event unless the body enables it.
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
    // A body may capture locals of its test by reference, so it must not outlive the test.
    void TearDown() override { handlerBody = nullptr; }

    ProgramRun run(std::function<void()> body) { return runProgram(m, std::move(body)); }
    // Like pending, this reads the current session, and the tests call it only inside the body
    // given to run.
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
        // Occurrences are acted on at the boundary, not at the press: the count is still 0 before
        // this hook and 1 after it. The next hook finds nothing left to deliver.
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
            // Only the first run presses STOP. Without this condition each delivery would cause
            // another, and the count would not settle at 2.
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
        // The end of the handler lifts the suspension and queues the remembered occurrence, but
        // the hook that ran the handler does not deliver it too. That takes the next statement.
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
        // A press of an untrapped STOP must not even ask the statement boundary to look for
        // events.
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
        // Enabling is no occurrence: an event that is already on stays as it is, and nothing is
        // queued although a handler is bound.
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
        // Records the occurrence directly, without the keyboard, so it is queued at once and not
        // first at a statement boundary.
        rt::noteOccurrence(rt::STOP_EVENT);
        EXPECT_EQ(pending(), 1);
        rt::disableEvent(rt::STOP_EVENT);
        EXPECT_EQ(pending(), 0);
        // Zero means that the occurrence flag is gone along with the enabled one, otherwise
        // enabling again would bring the old delivery back.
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
        // The hook records the press in the event's state, but without a handler there is nothing
        // to queue. Binding one below queues the remembered occurrence immediately, before any
        // further statement.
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
    // The handlers cannot capture the local vector, so they reach it through this static pointer.
    // It is cleared at the end because the vector dies with the test.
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
        // Event 0 stands for the whole group: STOP is not enabled by itself in this test and is
        // still delivered.
        rt::enableEvent(0);
        for (int n = 1; n <= rt::KEY_EVENT_COUNT; ++n) EXPECT_EQ(state(n), rt::EVENT_ON) << n;
        // Pressed as left, STOP, f5 with no statement between them, so the three are collected at
        // the same boundary and the order of the presses is lost.
        m.pressKey(key(machine::scan::LEFT));
        pressStop();
        m.pressKey(key(machine::scan::F1 + 4, false, true));  // CTRL+f5 is f5 too
        rt::statementHook();                                  // one delivery per statement
        EXPECT_EQ(order.size(), 1u);
        rt::statementHook();
        rt::statementHook();
        // One hook more than there are events, so that a repeated delivery would show up as a
        // fourth entry in order.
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
        // Set after the press: the hook still moves it into the queue, which is why one stays
        // pending, but no handler starts any more.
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
        // This handler never calls returnFromHandler, so the dispatcher itself has to lift the
        // suspension and bring the depth back to 0. Otherwise the event would stay suspended after
        // one delivery.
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
            // Enabling again lifts the suspension of the running handler's own event, so the hook
            // two lines on enters the handler once more before this run has ended.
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
    // The handler is entered once for each available frame. The delivery after that raises the
    // error without running it, so depth stops exactly at the limit.
    EXPECT_EQ(depth, rt::HANDLER_FRAMES);
}

// A call that must fail and the run-time error code it must end the program with.
struct ErrorCase {
    const char* name;
    std::function<void()> body;
    std::uint16_t code;
};

TEST_F(EventTrap, BadEventNumbersAndAStrayReturnAreRunTimeErrors) {
    // 26 and 29 lie just inside the gap between the valid numbers up to 25 and those from 30. 0
    // names the group when enabling but cannot take a handler. The low byte of 0x101 is 1, so it
    // would pass as event 1 if the number were cut to 8 bits.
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
        // Each error ends its program, so each case gets a machine of its own and not the
        // fixture's.
        machine::Machine fresh;
        bool after = false;
        const ProgramRun result = runProgram(fresh, [&] {
            c.body();
            // Stays unreached: a run-time error leaves the program body at the failing call and
            // does not return to it.
            after = true;
        });
        EXPECT_FALSE(after) << c.name;
        EXPECT_EQ(result.result.runtimeErrorCode, c.code) << c.name;
    }
}

TEST_F(EventTrap, GoodEventNumbersAreAccepted) {
    const ProgramRun result = run([] {
        // The numbers on both sides of the gaps that the error cases probe, 25 and 30 among them.
        // A refused number would end the run and leave its error code in the result.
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
        // Unlike disableEvent, which keeps the handler for the next enable, a reset drops it too.
        EXPECT_EQ(rt::session().events.eventTable[rt::STOP_EVENT].handler, nullptr);
        pressStop();
        rt::statementHook();
        // Compared as a whole value, so no other flag may remain in the trap, even though STOP was
        // pressed after the reset.
        EXPECT_EQ(rt::session().keyboard.keyTraps[rt::STOP_EVENT].load(), rt::KEY_TRAP_DEFINED);
    });
    EXPECT_EQ(handlerRuns, 0);
}

}  // namespace
