// The sequence every front end shares: the base runs it around the front
// end's own hooks, and outputs watch the run as observers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/cli/options.h"
#include "host/front_end/front_end.h"
#include "machine/machine.h"

namespace {

using Log = std::vector<std::string>;

// Says in `log` which hook ran, and whether a scripted key was down for it
// to see (" key").
class ProbeFrontEnd : public host::FrontEnd {
public:
    ProbeFrontEnd(const host::Options& options, Log& log) : FrontEnd(options), log_(log) {}
    bool usesWallClock() const override { return false; }
    // What onWait answers. A test changes it between waits to play a wait that found input or one
    // that can find nothing.
    bool waitFinds = true;

private:
    // Taking a key removes it from the keyboard, so a key is reported once, by the first hook that
    // asks after it went down.
    std::string withKey(machine::Machine& machine, const std::string& what) {
        machine::KeyEntry entry;
        return what + (machine.keyboard.take(entry) ? " key" : "");
    }
    bool onOpen(machine::Machine&, std::string&) override {
        log_.push_back("open");
        return true;
    }
    void onClose(machine::Machine&) override { log_.push_back("close"); }
    void onPump(machine::Machine& machine) override { log_.push_back(withKey(machine, "pump")); }
    bool onWait(machine::Machine&, std::int64_t) override {
        log_.push_back("wait");
        return waitFinds;
    }
    void onFrameStarting(machine::Machine& machine, std::int32_t frame) override {
        log_.push_back(withKey(machine, "frame " + std::to_string(frame)));
    }
    void onNextRun(machine::Machine&) override { log_.push_back("next run"); }

    // The list the attached outputs write to as well, so one comparison covers the order between
    // hooks and outputs. It is held by reference and must outlive the front end.
    Log& log_;
};

// Logs each call under its own name, so that two outputs on one front end can be told apart.
class ProbeOutput : public host::RunOutput {
public:
    ProbeOutput(std::string name, Log& log, bool fails = false) : name_(std::move(name)), log_(log), fails_(fails) {}
    void watch(machine::Machine&) override { say("watches"); }
    void frameStarting(const machine::Machine&, std::int64_t frame, std::int64_t) override {
        say("sees frame " + std::to_string(frame));
    }
    void beforeClear(const machine::Machine&, std::int64_t nowNs) override {
        say("keeps the picture at " + std::to_string(nowNs));
    }
    void programEnding(const machine::Machine&, std::int64_t) override { say("sees the end"); }
    // Logs before it answers, so an output that fails still leaves its entry. The error text is
    // set only together with a false result.
    bool finish(const machine::Machine&, std::int64_t, std::string& error) override {
        say("finishes");
        if (fails_) error = name_ + " could not be written";
        return !fails_;
    }

private:
    void say(const std::string& what) { log_.push_back(name_ + " " + what); }
    std::string name_;
    Log& log_;
    bool fails_;
};

// The box has to come first, because a clear with nothing drawn before it reaches no output.
// Together the two calls give one beforeClear for each output watching this machine.
void drawAndClear(machine::Machine& machine) {
    machine.graphics.box(0, 0, 9, 9, 7, true);
    machine.graphics.clear();
}

TEST(FrontEnd, TheSharedStepsRunAroundTheFrontEndsOwn) {
    host::Options options;
    // The first key is due by time, at 0, and the second at frame 2, so the pump hook must find
    // one and the second frame's hook the other.
    options.keys = "@0:a,2:b";
    Log log;
    ProbeFrontEnd frontEnd(options, log);
    frontEnd.attachOutput(std::make_unique<ProbeOutput>("first", log));
    frontEnd.attachOutput(std::make_unique<ProbeOutput>("second", log));
    machine::Machine machine;
    std::string error;
    ASSERT_TRUE(frontEnd.open(machine, error)) << error;
    frontEnd.pump(machine);
    frontEnd.frameStarting(machine, 1);
    frontEnd.frameStarting(machine, 2);
    drawAndClear(machine);
    machine.graphics.clear();  // nothing drawn since: no picture to keep
    frontEnd.programEnding(machine);
    // The front end's own close hook runs before any output finishes.
    frontEnd.close(machine);
    EXPECT_FALSE(frontEnd.outputFailed());
    const Log expected = {
        "open",
        "first watches",
        "second watches",
        "pump key",  // the key due at 0 went down first
        "first sees frame 1",
        "second sees frame 1",
        "frame 1",
        "first sees frame 2",
        "second sees frame 2",
        "frame 2 key",  // the key scripted for frame 2
        "first keeps the picture at 0",
        "second keeps the picture at 0",
        "first sees the end",
        "second sees the end",
        "close",
        "second finishes",  // the reverse order of attaching
        "first finishes",
    };
    // Comparing whole lists also catches calls that must not happen: the bare clear adds no entry,
    // and frame 1 shows no key because the pump hook already took it.
    EXPECT_EQ(log, expected);
}

TEST(FrontEnd, AWaitThatCanFindNothingEndsWithoutAPump) {
    host::Options options;
    options.keys = "@0:a";
    Log log;
    ProbeFrontEnd frontEnd(options, log);
    machine::Machine machine;
    frontEnd.waitFinds = false;
    // The false from onWait ends the call there. No pump is logged, and the key due at 0 is left
    // for the next wait, whose pump reports it.
    EXPECT_FALSE(frontEnd.waitForInput(machine, 0));
    frontEnd.waitFinds = true;
    EXPECT_TRUE(frontEnd.waitForInput(machine, 0));
    // After a quit request the wait hook and the pump still run, yet the answer is false. This
    // pump shows no key because the previous one took it.
    machine.requestQuit();
    EXPECT_FALSE(frontEnd.waitForInput(machine, 0));
    EXPECT_EQ(log, (Log{"wait", "wait", "pump key", "wait", "pump"}));
}

// --repeat: the outputs watch the fresh machine and no longer the last one,
// on a clock that counts on from the first run.
TEST(FrontEnd, ANextRunIsWatchedInsteadOfTheLast) {
    host::Options options;
    Log log;
    ProbeFrontEnd frontEnd(options, log);
    frontEnd.attachOutput(std::make_unique<ProbeOutput>("output", log));
    machine::Machine first;
    machine::Machine second;
    // The first run lasts 5 ns, so a clear at 2 ns in the second run must be reported at 5 + 2 =
    // 7.
    first.clock.start(machine::Clock::Source::Emulated, 0);
    first.clock.advance(5);
    std::string error;
    ASSERT_TRUE(frontEnd.open(first, error)) << error;
    // The outputs' frame count carries on from here: frame 1 of the next run reaches the output as
    // 3 + 1 = 4, while the front end's own hook gets 1.
    frontEnd.frameStarting(first, 3);
    frontEnd.startNextRun(first, second);
    // This draws on the machine of the run that is over, so the log must gain nothing from it.
    drawAndClear(first);
    second.clock.start(machine::Clock::Source::Emulated, 0);
    second.clock.advance(2);
    frontEnd.frameStarting(second, 1);
    drawAndClear(second);
    frontEnd.close(second);
    EXPECT_EQ(log,
              (Log{"open", "output watches", "output sees frame 3", "frame 3", "output watches", "next run",
                   "output sees frame 4", "frame 1", "output keeps the picture at 7", "close", "output finishes"}));
}

TEST(FrontEnd, AnOutputThatCannotBeWrittenFailsTheRunAndTheOthersAreStillWritten) {
    host::Options options;
    Log log;
    ProbeFrontEnd frontEnd(options, log);
    frontEnd.attachOutput(std::make_unique<ProbeOutput>("kept", log));
    // Attached last and therefore finished first, so the failure comes before the other output has
    // had its turn.
    frontEnd.attachOutput(std::make_unique<ProbeOutput>("lost", log, true));
    machine::Machine machine;
    std::string error;
    ASSERT_TRUE(frontEnd.open(machine, error)) << error;
    // The failure is reported on stderr during close, so the capture has to start before that
    // call. Reading the captured text ends the capture.
    testing::internal::CaptureStderr();
    frontEnd.close(machine);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "crawlers: lost could not be written\n");
    EXPECT_TRUE(frontEnd.outputFailed());
    EXPECT_EQ(log.back(), "kept finishes");
}

}  // namespace
