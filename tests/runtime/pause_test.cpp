// CTRL+S pauses the program between two statements until the next key; the
// emulated clock runs on meanwhile, and scripted keys at later times end it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "runtime/events.h"
#include "runtime/key_poll.h"
#include "runtime/keyboard.h"
#include "runtime/scheduler/host_service.h"
#include "runtime/scheduler/scheduler.h"
#include "runtime/scheduler/statement_clock.h"
#include "runtime/session.h"
#include "runtime/statement_hook.h"
#include "support/keys.h"
#include "support/program.h"
#include "support/scripted_host.h"

using testing_support::key;
using testing_support::ProgramRun;
using testing_support::runProgram;

namespace {

namespace scan = machine::scan;

constexpr std::int64_t SECOND_NS = 1'000'000'000;

int stopRuns = 0;
void stopHandler() {
    ++stopRuns;
    rt::returnFromHandler();
}

struct PauseRun {
    ProgramRun run;
    bool pausedAfterPress = false;  // the hook right after CTRL+S did not return at once
    std::int64_t pauseNs = 0;       // emulated time the hook after the press took
    std::int64_t endedAtNs = 0;     // the emulated clock when it returned
    rt::Text pollAfter;
    bool finished = false;  // the statements after the pause ran
};

// CTRL+S, then one statement boundary; the script's keys come at emulated
// times measured from the press.
PauseRun pauseWith(const std::string& script, bool armStop = false, bool grph = false) {
    testing_support::ScriptedHost host(script);
    machine::Machine m;
    m.attachHost(&host);
    PauseRun result;
    stopRuns = 0;
    result.run = runProgram(m, [&] {
        if (armStop) {
            rt::setEventHandler(rt::STOP_EVENT, stopHandler);
            rt::enableEvent(rt::STOP_EVENT);
        }
        rt::statementHook();
        m.pressKey(key(scan::S, false, true, grph));
        EXPECT_EQ(m.keyboard.count, 0);                      // swallowed either way
        EXPECT_FALSE(rt::session().keyboard.paused.load());  // not before the boundary
        const std::int64_t before = m.clock.emulatedNs();
        rt::statementHook();
        result.endedAtNs = m.clock.emulatedNs();
        result.pauseNs = result.endedAtNs - before;
        result.pausedAfterPress = result.pauseNs > rt::STATEMENT_COST_NS;
        EXPECT_FALSE(rt::session().keyboard.paused.load());
        result.pollAfter = rt::pollKey();
        result.finished = true;
    });
    m.attachHost(nullptr);
    return result;
}

TEST(Pause, ALetterEndsItAndIsSwallowed) {
    const PauseRun r = pauseWith("@2:a");
    EXPECT_TRUE(r.pausedAfterPress);
    EXPECT_GE(r.pauseNs, 2 * SECOND_NS);
    EXPECT_LT(r.pauseNs, 2 * SECOND_NS + 2 * machine::KEY_WAIT_STEP_NS);
    EXPECT_EQ(r.pollAfter, "");
    EXPECT_TRUE(r.finished);
}

// The key that ends a pause is taken within a millisecond of its time, as
// a running program takes keys at its next host service, wherever the key
// falls between the pause's steps of waiting.
TEST(Pause, AKeyEndsItWithinAMillisecondOfItsTime) {
    constexpr std::int64_t MILLISECOND_NS = 1'000'000;
    static_assert(rt::HOST_SERVICE_STATEMENTS * rt::STATEMENT_COST_NS <= MILLISECOND_NS);
    for (const char* at : {"2.0003", "2.0047", "2.0091", "2.5"}) {
        const PauseRun r = pauseWith(std::string("@") + at + ":a");
        const auto keyNs = static_cast<std::int64_t>(std::stod(at) * 1e9 + 0.5);
        EXPECT_GE(r.endedAtNs, keyNs) << at;
        EXPECT_LE(r.endedAtNs, keyNs + MILLISECOND_NS) << at;
        EXPECT_TRUE(r.finished) << at;
    }
}

TEST(Pause, KeysThatDoNotEndIt) {
    // A further CTRL+S, INS, CAPS, KANA and GRPH are swallowed; SHIFT and
    // CTRL stay in the buffer (and give the key poll nothing).
    const PauseRun r = pauseWith("@1:CTRL+S,@1.2:INS,@1.4:CAPS,@1.5:KANA,@1.6:GRPH,@1.7:SHIFT,@1.8:CTRL,@3:x");
    EXPECT_GE(r.pauseNs, 3 * SECOND_NS);
    EXPECT_LT(r.pauseNs, 3 * SECOND_NS + 2 * machine::KEY_WAIT_STEP_NS);
    EXPECT_EQ(r.pollAfter, "");
    EXPECT_TRUE(r.finished);
}

// SHIFT and CTRL stay in the buffer during a pause, so sixteen of them fill
// it; the BIOS then has no room for the next key, which must still end the
// pause (and keys that do not end it still do not).
TEST(Pause, AFullBufferDoesNotKeepTheKeyThatEndsIt) {
    std::string shifts;
    for (int i = 0; i < machine::KEY_BUFFER_ENTRIES; ++i) shifts += i % 2 == 0 ? "@1:SHIFT," : "@1:CTRL,";
    for (const char* rest : {"@2:a", "@1.5:INS,@1.6:CAPS,@1.7:SHIFT,@1.8:CTRL+S,@2:ESC", "@2:F1", "@2:CTRL+C"}) {
        const PauseRun r = pauseWith(shifts + rest);
        EXPECT_GE(r.pauseNs, 2 * SECOND_NS) << rest;
        EXPECT_LT(r.pauseNs, 2 * SECOND_NS + 2 * machine::KEY_WAIT_STEP_NS) << rest;
        EXPECT_EQ(r.pollAfter, "") << rest;  // SHIFT and CTRL give the key poll nothing
        EXPECT_TRUE(r.finished) << rest;
    }
}

// A character from an input method ends the pause as a key does; both of
// its bytes are swallowed.
TEST(Pause, ATypedCharacterEndsItAndIsSwallowed) {
    struct TypingHost : testing_support::QuietHost {
        bool waitForInput(machine::Machine& m, std::int64_t) override {
            if (typed) return false;
            typed = true;
            m.pressKey(testing_support::typedByte(0x82));
            m.pressKey(testing_support::typedByte(0xA0));
            return true;
        }
        bool typed = false;
    } host;
    machine::Machine m;
    m.attachHost(&host);
    rt::Text after = "unset";
    runProgram(m, [&] {
        m.pressKey(key(scan::S, false, true));
        rt::statementHook();
        after = rt::pollKey();
    });
    m.attachHost(nullptr);
    EXPECT_TRUE(host.typed);
    EXPECT_EQ(after, "");
}

TEST(Pause, StopEndsItAndIsDeliveredWhenArmed) {
    const PauseRun r = pauseWith("@1:STOP", true);
    EXPECT_GE(r.pauseNs, SECOND_NS);
    EXPECT_EQ(stopRuns, 1);
    EXPECT_TRUE(r.finished);
}

TEST(Pause, StopEndsItEvenWhenNotArmed) {
    const PauseRun r = pauseWith("@1:STOP", false);
    EXPECT_GE(r.pauseNs, SECOND_NS);
    EXPECT_LT(r.pauseNs, SECOND_NS + 2 * machine::KEY_WAIT_STEP_NS);
    EXPECT_EQ(stopRuns, 0);
    EXPECT_TRUE(r.finished);
}

// A full buffer makes no difference: the trapped key is latched as ever.
TEST(Pause, ArmedKeysDuringAPauseAreDeliveredWhenItEnds) {
    std::string fullBuffer;
    for (int i = 0; i < machine::KEY_BUFFER_ENTRIES; ++i) fullBuffer += "@1:SHIFT,";
    for (const std::string& before : {std::string(), fullBuffer}) {
        testing_support::ScriptedHost host(before + "@1:F3,@2:a");
        machine::Machine m;
        m.attachHost(&host);
        static int f3Runs = 0;
        f3Runs = 0;
        int f3RunsAfterPause = -1;
        std::int64_t pauseNs = 0;
        runProgram(m, [&] {
            rt::setEventHandler(3, [] {
                ++f3Runs;
                rt::returnFromHandler();
            });
            rt::enableEvent(3);
            m.pressKey(key(scan::S, false, true));
            const std::int64_t start = m.clock.emulatedNs();
            rt::statementHook();
            pauseNs = m.clock.emulatedNs() - start;
            f3RunsAfterPause = f3Runs;
        });
        m.attachHost(nullptr);
        EXPECT_EQ(f3RunsAfterPause, 1) << before;
        EXPECT_GE(pauseNs, 2 * SECOND_NS) << before;
    }
}

TEST(Pause, GrphCtrlSIsSwallowedWithoutAPause) {
    const PauseRun r = pauseWith("@1:a", false, true);
    EXPECT_FALSE(r.pausedAfterPress);
    EXPECT_EQ(r.pollAfter, "");  // the scripted key has not come yet
    EXPECT_TRUE(r.finished);
}

TEST(Pause, AHeadlessPauseThatNoKeyCanEndEndsTheProgramInOrder) {
    for (const char* script : {"", "99:a"}) {
        const PauseRun r = pauseWith(script);
        EXPECT_FALSE(r.finished) << script;
        EXPECT_EQ(r.run.result.exitCode, 0);
        EXPECT_EQ(r.run.result.runtimeErrorCode, 0);
    }
}

TEST(Pause, AQuitRequestEndsAPause) {
    struct QuitWhileWaiting : testing_support::QuietHost {
        bool waitForInput(machine::Machine& m, std::int64_t) override {
            m.requestQuit();
            return true;
        }
    } host;
    machine::Machine m;
    m.attachHost(&host);
    bool finished = false;
    const ProgramRun run = runProgram(m, [&] {
        m.pressKey(key(scan::S, false, true));
        rt::statementHook();
        finished = true;
    });
    m.attachHost(nullptr);
    EXPECT_FALSE(finished);
    EXPECT_EQ(run.result.exitCode, 0);
}

TEST(Pause, CtrlCIsNotSwallowed) {
    machine::Machine m;
    rt::Text result;
    runProgram(m, [&] {
        m.pressKey(key(scan::C, false, true));
        rt::statementHook();
        result = rt::pollKey();
    });
    EXPECT_EQ(result, rt::Text(1, '\x03'));
}

TEST(Pause, GrphCtrlCIsSwallowedUnlessANetworkIsInstalled) {
    for (const bool network : {false, true}) {
        machine::MachineConfig config;
        config.networkInstalled = network;
        machine::Machine m(config);
        rt::Text result = "unset";
        runProgram(m, [&] {
            m.pressKey(key(scan::C, false, true, true));
            result = rt::pollKey();
        });
        EXPECT_EQ(result, network ? rt::Text(1, '\x03') : rt::Text()) << network;
    }
}

TEST(Pause, FrameKeysGoDownWhenTheFrameStarts) {
    testing_support::ScriptedHost host("2:a,2:b,3:c");
    machine::Machine m;
    m.attachHost(&host);
    std::vector<rt::Text> polls;
    runProgram(m, [&] {
        for (int frame = 1; frame <= 3; ++frame) {
            rt::noteFrameStart(frame);
            polls.push_back(rt::pollKey());
        }
        polls.push_back(rt::pollKey());
    });
    m.attachHost(nullptr);
    EXPECT_EQ(polls, (std::vector<rt::Text>{"", "a", "b", "c"}));
}

}  // namespace
