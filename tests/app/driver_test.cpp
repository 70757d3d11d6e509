// The whole program in-process: the crawler count from the command tail,
// the frame loop's three stops, the time limit and the shut-down.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/crawler_observer.h"
#include "app/driver.h"
#include "machine/machine.h"
#include "runtime/numbers.h"
#include "support/program.h"
#include "support/scripted_host.h"
#include "support/sjis.h"

using testing_support::sjis;

namespace {

// "HH:MM:SS.CC" in nanoseconds since midnight.
std::int64_t clockOfDayNs(const char* clock) {
    int h = 0, m = 0, sec = 0, cc = 0;
    std::sscanf(clock, "%d:%d:%d.%d", &h, &m, &sec, &cc);
    return ((h * 60LL + m) * 60LL + sec) * 1'000'000'000LL + cc * 10'000'000LL;
}

struct Step {
    std::uint32_t frame;
    int crawler;
};

// Watches the run: how many crawlers were set up, which steps ran in which
// frame, and the clock as each frame starts.
class Recorder : public app::CrawlerObserver {
public:
    int crawlerCount = -1;
    std::uint32_t frames = 0;
    std::vector<Step> steps;
    std::vector<float> clockAtFrameStart;
    std::function<void(std::uint32_t frame, int crawler)> onStep;

    void coloured(const app::CrawlerState& state) override { crawlerCount = state.crawlerCount; }
    void frameStarting(std::uint32_t frame) override {
        frames = frame;
        clockAtFrameStart.push_back(rt::clockSeconds());
    }
    void stepped(const app::CrawlerState&, std::int16_t crawler, std::int16_t) override {
        steps.push_back({frames, crawler});
        if (onStep) onStep(frames, crawler);
    }
    int stepsInFrame(std::uint32_t frame) const {
        int n = 0;
        for (const Step& s : steps) n += s.frame == frame;
        return n;
    }
};

struct Outcome {
    testing_support::ProgramRun run;
    Recorder recorder;
    double emulatedSeconds = 0;
};

Outcome runCrawlers(const std::string& tail, const std::string& keys = "", const char* clock = "12:00:00.00",
                    std::function<void(machine::Machine&, Recorder&)> prepare = nullptr) {
    machine::Machine m;
    m.setCommandTail(std::vector<std::uint8_t>(tail.begin(), tail.end()));
    m.clock.start(machine::Clock::Source::Emulated, clockOfDayNs(clock));
    testing_support::ScriptedHost host(keys);
    m.attachHost(&host);
    Outcome out;
    if (prepare) prepare(m, out.recorder);
    const app::CrawlerObserverScope observing(out.recorder);
    out.run = testing_support::runProgram(m, app::crawlersMain);
    out.emulatedSeconds = static_cast<double>(m.clock.emulatedNs()) / 1e9;
    // Every kind of end gives the screen and the keyboard back.
    EXPECT_FALSE(m.textScreen.graphicsDisplayed());
    EXPECT_TRUE(m.textScreen.functionKeyLineShown());
    EXPECT_TRUE(m.textScreen.cursorVisible());
    EXPECT_EQ(m.readFunctionKeys(), machine::defaultFunctionKeys());
    const machine::Machine fresh;
    for (int vector : {0x00, 0x04, 0x06, 0x09, 0x24, 0xA0, 0xA8, 0xAF}) {
        EXPECT_EQ(m.vectors.get(static_cast<std::uint8_t>(vector)),
                  fresh.vectors.get(static_cast<std::uint8_t>(vector)))
            << "vector " << vector;
    }
    m.attachHost(nullptr);
    return out;
}

}  // namespace

TEST(Driver, CrawlerCountComesFromTheCommandTail) {
    // clang-format off
    const std::pair<const char*, int> cases[] = {
        {"", 8},    {"   ", 8},     {"0", 8},      {"abc", 8}, {"3", 3},   {"2.5", 2},
        {"3.5", 4}, {"12ABC", 12},  {"&H1F", 31},  {"1,5", 1}, {" 12", 12}, {"727", 727},
    };
    // clang-format on
    for (const auto& [tail, count] : cases) {
        // A key at the first frame keeps each run short.
        const Outcome out = runCrawlers(tail, "1:a");
        EXPECT_EQ(out.recorder.crawlerCount, count) << '"' << tail << '"';
        EXPECT_EQ(out.run.result.exitCode, 0);
        EXPECT_EQ(out.run.result.runtimeErrorCode, 0);
    }
}

TEST(Driver, ABadCountIsReportedBeforeTheScreenChanges) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"-1", 9, "配列の添字が許される範囲にありません(ERR=9)"},
        {"728", 9, "配列の添字が許される範囲にありません(ERR=9)"},
        {"- 1 2", 9, "配列の添字が許される範囲にありません(ERR=9)"},
        {"40000", 6, "計算結果がオーバーフローしました(ERR=6)"},
        {"1.5%", 13, "変数,式の型が一致しません(ERR=13)"},
    };
    for (const auto& [tail, code, message] : cases) {
        const Outcome out = runCrawlers(tail);
        EXPECT_EQ(out.run.result.runtimeErrorCode, code) << tail;
        EXPECT_EQ(out.run.result.exitCode, 0);
        EXPECT_EQ(out.recorder.crawlerCount, -1) << "no crawler was set up";
        // The report follows the start-up's own console escapes directly:
        // the driver had not touched the screen yet.
        const std::string report = "\r\n" + sjis(message) + "\r\nmodule=KELWIN_5 at address ";
        const std::size_t at = out.run.console.find(report);
        ASSERT_NE(at, std::string::npos) << tail;
        EXPECT_EQ(out.run.console.substr(0, at), "\x1b[>1h") << tail;
    }
}

TEST(Driver, AKeyWaitingAtTheStartDrawsNothingAndEndsAfterOneDelayLoop) {
    const Outcome out = runCrawlers("", "1:a");
    EXPECT_EQ(out.recorder.frames, 1u);
    EXPECT_TRUE(out.recorder.steps.empty());
    EXPECT_EQ(out.run.result.exitCode, 0);
    // One delay loop of 5000 counts is about 19 ms of the reference pace.
    EXPECT_GT(out.emulatedSeconds, 0.015);
    EXPECT_LT(out.emulatedSeconds, 0.03);
}

TEST(Driver, AKeyDuringAFrameStopsTheRestOfItsCrawlers) {
    const Outcome out = runCrawlers("", "", "12:00:00.00", [](machine::Machine& m, Recorder& r) {
        r.onStep = [&m](std::uint32_t frame, int crawler) {
            if (frame == 3 && crawler == 2) m.pressKey(testing_support::key(testing_support::scanOfCharacter('a')));
        };
    });
    EXPECT_EQ(out.recorder.frames, 3u);
    EXPECT_EQ(out.recorder.stepsInFrame(2), 8);
    EXPECT_EQ(out.recorder.stepsInFrame(3), 2);
}

TEST(Driver, StopCompletesItsFrame) {
    const Outcome out = runCrawlers("", "", "12:00:00.00", [](machine::Machine& m, Recorder& r) {
        r.onStep = [&m](std::uint32_t frame, int crawler) {
            if (frame == 3 && crawler == 2) m.pressKey(machine::KeyPress{machine::scan::STOP});
        };
    });
    EXPECT_EQ(out.recorder.frames, 3u);
    EXPECT_EQ(out.recorder.stepsInFrame(3), 8);
    EXPECT_EQ(out.run.result.exitCode, 0);
}

TEST(Driver, ScriptedStopAtFrameNGivesExactlyNFrames) {
    const Outcome out = runCrawlers("", "100:STOP");
    EXPECT_EQ(out.recorder.frames, 100u);
    EXPECT_EQ(out.recorder.steps.size(), 800u);
}

TEST(Driver, TheTimeLimitEndsTheFrameThatFindsMoreThan180Seconds) {
    // 12:00:00.50 as a single is exact; rounded, ties to even, it starts the
    // limit at 43200, half a second before the animation starts.
    const Outcome out = runCrawlers("", "", "12:00:00.50");
    const std::vector<float>& clock = out.recorder.clockAtFrameStart;
    ASSERT_GT(clock.size(), 2u);
    // Each frame's test sees the clock a couple of statements before the next
    // frame starts; the frame before the last still found at most 180 s.
    EXPECT_LE(clock.back() - 43200.0f, 180.0f);
    EXPECT_GT(out.emulatedSeconds, 179.5);
    EXPECT_LT(out.emulatedSeconds, 179.6);
}

TEST(Driver, ARunStartedJustBeforeMidnightIsEndedOnlyByAKey) {
    const Outcome out = runCrawlers("", "@200:a", "23:58:30.00");
    EXPECT_GT(out.emulatedSeconds, 200.0);
    EXPECT_LT(out.emulatedSeconds, 200.1);
    EXPECT_LT(out.recorder.clockAtFrameStart.back(), 1000.0f) << "the clock passed midnight";
}

TEST(Driver, APauseAcrossTheLimitEndsTheRunWithTheFrameInWhichItEnded) {
    const Outcome out = runCrawlers("", "10:CTRL+S,@190:a", "12:00:00.00");
    EXPECT_EQ(out.recorder.frames, 10u);
    EXPECT_EQ(out.recorder.stepsInFrame(10), 8) << "the key that ended the pause was swallowed";
    EXPECT_GT(out.emulatedSeconds, 190.0);
}
