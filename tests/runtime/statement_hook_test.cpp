// The statement hook's timing: a waiting event takes the slow path at the
// next statement without moving the emulated clock or the host's rhythm, and
// a run of empty statements, or a batch of statements, is exactly that many
// hooks.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "runtime/events.h"
#include "runtime/scheduler/batches.h"
#include "runtime/scheduler/statement_clock.h"
#include "runtime/session.h"
#include "runtime/statement_hook.h"
#include "support/keys.h"
#include "support/program.h"

namespace {

// What a run leaves: when (in statements since the body began) the host
// was pumped and the STOP handler ran, and how many statements it took.
struct Timeline {
    std::vector<std::int64_t> pumps;
    std::vector<std::int64_t> handlerRuns;
    std::int64_t statements = 0;
    bool operator==(const Timeline&) const = default;
};

machine::Machine* machineInUse = nullptr;
std::int64_t bodyStartNs = 0;
Timeline* timeline = nullptr;

std::int64_t statementsSoFar() { return (machineInUse->clock.emulatedNs() - bodyStartNs) / rt::STATEMENT_COST_NS; }

void recordingHandler() {
    timeline->handlerRuns.push_back(statementsSoFar());
    rt::returnFromHandler();
}

// Records each pump; presses STOP at the pump numbers it is given.
class RecordingHost : public testing_support::QuietHost {
public:
    explicit RecordingHost(std::vector<int> stopAtPumps) : stopAtPumps_(std::move(stopAtPumps)) {}
    void pump(machine::Machine& m) override {
        timeline->pumps.push_back(statementsSoFar());
        const int pumpNumber = static_cast<int>(timeline->pumps.size());
        for (int n : stopAtPumps_) {
            if (n == pumpNumber) m.pressKey(testing_support::key(machine::scan::STOP));
        }
    }

private:
    std::vector<int> stopAtPumps_;
};

// Runs `body` with STOP trapped by recordingHandler.
Timeline runTimed(const std::function<void()>& body, std::vector<int> stopAtPumps = {}) {
    Timeline result;
    machine::Machine m;
    RecordingHost host(std::move(stopAtPumps));
    m.attachHost(&host);
    machineInUse = &m;
    timeline = &result;
    testing_support::runProgram(m, [&] {
        rt::setEventHandler(rt::STOP_EVENT, recordingHandler);
        rt::enableEvent(rt::STOP_EVENT);
        bodyStartNs = m.clock.emulatedNs();
        // The pumps recorded so far belong to the start-up.
        result.pumps.clear();
        body();
        result.statements = statementsSoFar();
    });
    m.attachHost(nullptr);
    timeline = nullptr;
    machineInUse = nullptr;
    return result;
}

void hooks(int count) {
    for (int i = 0; i < count; ++i) rt::statementHook();
}

TEST(StatementHook, AWaitingEventIsTakenAtTheNextStatementAndMovesNoClock) {
    constexpr int TOTAL = rt::HOST_SERVICE_STATEMENTS * 3 + 17;
    const Timeline quiet = runTimed([] { hooks(TOTAL); });
    // Occurrences noted just before statements 1, 100, 263 and 264 (counted
    // from 1): each handler runs in the hook of that very statement.
    const int at[] = {0, 99, rt::HOST_SERVICE_STATEMENTS - 1, rt::HOST_SERVICE_STATEMENTS};
    const Timeline busy = runTimed([&] {
        int done = 0;
        for (int before : at) {
            hooks(before - done);
            done = before;
            rt::noteOccurrence(rt::STOP_EVENT);
        }
        hooks(TOTAL - done);
    });
    EXPECT_EQ(busy.pumps, quiet.pumps);
    EXPECT_EQ(busy.statements, quiet.statements);
    EXPECT_EQ(quiet.statements, TOTAL);
    ASSERT_EQ(quiet.pumps.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(quiet.pumps[i] - quiet.pumps[0], rt::HOST_SERVICE_STATEMENTS * i);
    }
    EXPECT_EQ(busy.handlerRuns,
              (std::vector<std::int64_t>{1, 100, rt::HOST_SERVICE_STATEMENTS, rt::HOST_SERVICE_STATEMENTS + 1}));
}

TEST(StatementHook, TwoEventsWaitingAreTakenAtTwoStatementsInARow) {
    const Timeline run = runTimed([] {
        rt::setEventHandler(1, recordingHandler);
        rt::enableEvent(1);
        hooks(10);
        rt::noteOccurrence(rt::STOP_EVENT);
        rt::noteOccurrence(1);
        hooks(10);
    });
    EXPECT_EQ(run.handlerRuns, (std::vector<std::int64_t>{11, 12}));
    EXPECT_EQ(run.statements, 20);
}

// What is waiting as a run of statements begins: nothing, an event (which
// cuts the countdown short), or a raised pollNeeded with nothing behind it.
enum class Entry { Quiet, EventWaiting, PollNeeded };

void enter(Entry entry) {
    if (entry == Entry::EventWaiting) rt::noteOccurrence(rt::STOP_EVENT);
    if (entry == Entry::PollNeeded) rt::session().events.pollNeeded.store(1);
}

TEST(StatementHook, EmptyStatementsAreExactlyThatManyHooks) {
    // Counts around the host's batch, after a few statements that put the
    // countdown off its start.
    const int counts[] = {
        0, 1, 5, rt::HOST_SERVICE_STATEMENTS - 8, rt::HOST_SERVICE_STATEMENTS - 7, rt::HOST_SERVICE_STATEMENTS, 5000};
    for (Entry entry : {Entry::Quiet, Entry::EventWaiting, Entry::PollNeeded}) {
        for (int count : counts) {
            const Timeline expected = runTimed([&] {
                hooks(7);
                enter(entry);
                hooks(count);
                hooks(1);
            });
            const Timeline got = runTimed([&] {
                hooks(7);
                enter(entry);
                rt::emptyStatements(rt::session(), count);
                hooks(1);
            });
            EXPECT_EQ(got, expected) << count << " after entry " << static_cast<int>(entry);
            EXPECT_EQ(got.statements, 7 + count + 1) << count;
        }
    }
}

// Runs of 0 to 12 statements declared as batches of at most 12, from every
// place in the host's rhythm, with STOP arriving at two pumps: the slow
// path, the pumps and the handler come at the same statements as when every
// statement takes its hook, and so does the count at the end.
TEST(StatementHook, BatchesMeetTheSlowPathWhereTheirHooksWould) {
    constexpr int MOST = 12;
    auto batches = [](int lead, Entry entry) {
        hooks(lead);
        for (int run = 0; run < 200; ++run) {
            if (run == 100) enter(entry);
            rt::statementBatch<MOST>(rt::session(), [&](auto statementHook) {
                for (int i = 0; i < run % (MOST + 1); ++i) statementHook();
            });
            rt::statementHook();
        }
    };
    const std::vector<int> stops = {2, 3};
    for (Entry entry : {Entry::Quiet, Entry::EventWaiting, Entry::PollNeeded}) {
        for (int lead = 0; lead <= rt::HOST_SERVICE_STATEMENTS; ++lead) {
            const Timeline got = runTimed([&] { batches(lead, entry); }, stops);
            Timeline expected;
            {
                const rt::StatementBatchesOff eachHook;
                expected = runTimed([&] { batches(lead, entry); }, stops);
            }
            ASSERT_EQ(got, expected) << "after " << lead << " statements, entry " << static_cast<int>(entry);
            ASSERT_GE(got.pumps.size(), 4u);
        }
    }
}

TEST(StatementHook, AStopDuringEmptyStatementsIsTakenWhereHooksWouldTakeIt) {
    // STOP arrives with the second and the fifth pump, inside the loop.
    const std::vector<int> stops = {2, 5};
    const Timeline expected = runTimed([] { hooks(5000); }, stops);
    const Timeline got = runTimed([] { rt::emptyStatements(rt::session(), 5000); }, stops);
    EXPECT_EQ(got, expected);
    ASSERT_EQ(got.handlerRuns.size(), 2u);
    EXPECT_EQ(got.handlerRuns[0], got.pumps[1]);
    EXPECT_EQ(got.handlerRuns[1], got.pumps[4]);
}

TEST(StatementHook, AnEventNotedInAHandlerIsTakenAtTheHandlersNextStatement) {
    const Timeline run = runTimed([] {
        rt::setEventHandler(1, [] {
            timeline->handlerRuns.push_back(-statementsSoFar());
            rt::noteOccurrence(rt::STOP_EVENT);  // queued; the handler's own statements come first
            rt::statementHook();
            rt::returnFromHandler();
        });
        rt::enableEvent(1);
        hooks(3);
        rt::noteOccurrence(1);
        hooks(3);
    });
    // Event 1 is taken at statement 4 (recorded negated); its handler's own
    // statement is the 5th, and STOP is taken in that statement's hook.
    EXPECT_EQ(run.handlerRuns, (std::vector<std::int64_t>{-4, 5}));
    EXPECT_EQ(run.statements, 7);
}

}  // namespace
