// The program with statement batches, pumping the host only when it has
// something due, is the program with every hook and a pump at every
// service: run both ways on several counts, clocks and key scripts (STOP,
// keys, CTRL+S, at frames and at emulated times), the runs agree on
// everything a run shows: each step's entry and heading as the trace writes
// them, the clock at every frame start, every step, every wait and every
// pump that pressed a key, the picture, the console and the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/crawler_observer.h"
#include "app/crawler_state.h"
#include "app/crawler_step.h"
#include "app/driver.h"
#include "machine/machine.h"
#include "runtime/scheduler/scheduler.h"
#include "runtime/scheduler/statement_clock.h"
#include "runtime/screen.h"
#include "runtime/session.h"
#include "runtime/statement_hook.h"
#include "support/program.h"
#include "support/scripted_host.h"

namespace {

// Everything a run shows, one line per happening, clock readings in
// nanoseconds of emulated time.
struct RunRecord {
    std::vector<std::string> lines;
    int exitCode = -1;
    std::string console;
    int pumps = 0;  // not compared
    bool operator==(const RunRecord& other) const {
        return lines == other.lines && exitCode == other.exitCode && console == other.console;
    }
};

std::string format(const char* pattern, auto... values) {
    char line[160];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

// The picture as one number, cheap enough to take now and then.
std::uint64_t pictureHash(const machine::Machine& m) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const std::uint8_t pixel : m.graphics.page(0)) hash = (hash ^ pixel) * 1099511628211ull;
    return hash;
}

class Recorder : public app::CrawlerObserver {
public:
    Recorder(const machine::Machine& m, RunRecord& record) : m_(m), record_(record) {}
    void frameStarting(std::uint32_t frame) override {
        frame_ = frame;
        record_.lines.push_back(format("frame %u at %lld", frame, now()));
        if (frame % 64 == 0) record_.lines.push_back(format("picture %llx", pictureHash(m_)));
    }
    void stepped(const app::CrawlerState& s, std::int16_t c, std::int16_t slot) override {
        // The trace's own line, then the clock.
        record_.lines.push_back(format("%u,%d,%d,%d,%d,%d,%.9g at %lld", frame_, c, slot, s.x(c, slot), s.y(c, slot),
                                       s.radiusValue(c, slot), static_cast<double>(s.heading(c)), now()));
    }

private:
    long long now() const { return static_cast<long long>(m_.clock.emulatedNs()); }
    const machine::Machine& m_;
    RunRecord& record_;
    std::uint32_t frame_ = 0;
};

class RecordingHost : public testing_support::ScriptedHost {
public:
    RecordingHost(const std::string& keys, RunRecord& record) : ScriptedHost(keys), record_(record) {}
    // A pump that pressed nothing changed nothing: the pumps skipped.
    void pump(machine::Machine& m) override {
        const int before = keysPressed;
        ScriptedHost::pump(m);
        if (keysPressed != before) {
            record_.lines.push_back(format("pump pressed at %lld", static_cast<long long>(m.clock.emulatedNs())));
        }
    }
    bool waitForInput(machine::Machine& m, std::int64_t maxWaitNs) override {
        record_.lines.push_back(format("wait at %lld", static_cast<long long>(m.clock.emulatedNs())));
        return ScriptedHost::waitForInput(m, maxWaitNs);
    }

private:
    RunRecord& record_;
};

struct Case {
    const char* tail;
    std::int64_t clockNs;
    const char* keys;
};

RunRecord runCase(const Case& c) {
    RunRecord record;
    machine::Machine m;
    const std::string tail = c.tail;
    m.setCommandTail(std::vector<std::uint8_t>(tail.begin(), tail.end()));
    m.clock.start(machine::Clock::Source::Emulated, c.clockNs);
    RecordingHost host(c.keys, record);
    m.attachHost(&host);
    Recorder recorder(m, record);
    const app::CrawlerObserverScope observing(recorder);
    const testing_support::ProgramRun run = testing_support::runProgram(m, app::crawlersMain);
    m.attachHost(nullptr);
    record.pumps = host.pumps;
    record.exitCode = run.result.exitCode;
    record.console = run.console;
    record.lines.push_back(format("end at %lld", static_cast<long long>(m.clock.emulatedNs())));
    return record;
}

constexpr std::int64_t HOUR_NS = 3'600'000'000'000;

}  // namespace

TEST(StatementBatches, TheProgramRunsAsWithEveryHook) {
    // clang-format off
    const Case cases[] = {
        {"", 12 * HOUR_NS, "40:STOP"},
        {"3", 1 * HOUR_NS + 123'456'789, "@0.5:STOP"},         // STOP at a time, inside a frame
        {"727", 12 * HOUR_NS, "@0.2:a"},                      // a key cuts the crawler loop short
        {"8", 12 * HOUR_NS, "5:CTRL+S,@1.5:x,@2:STOP"},       // a pause from a frame to a time
        {"2", 7 * HOUR_NS, "@0.3:CTRL+S,@0.9:STOP"},          // STOP ends a pause and is delivered
        {"100", 12 * HOUR_NS, "@0.25:STOP,@0.2504:STOP,9:a"}, // STOP twice, then a key
        {"1", 23 * HOUR_NS + 3'000'000'000LL, ""},            // only the time limit ends it
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("crawlers '") + c.tail + "', keys '" + c.keys + "'");
        const RunRecord batched = runCase(c);
        RunRecord hooked;
        {
            const rt::StatementBatchesOff eachHook;
            const rt::PumpAtEveryService eachPump;
            hooked = runCase(c);
        }
        // Most services had nothing to pump for.
        EXPECT_LT(batched.pumps * 4, hooked.pumps);
        EXPECT_EQ(batched.exitCode, 0);
        EXPECT_GT(batched.lines.size(), 10u);
        ASSERT_EQ(batched.lines.size(), hooked.lines.size());
        for (std::size_t i = 0; i < batched.lines.size(); ++i) {
            ASSERT_EQ(batched.lines[i], hooked.lines[i]) << "line " << i;
        }
        EXPECT_EQ(batched, hooked);
    }
}

// The batch of a step is declared with the most statements a step can take;
// a long run with hooks on every statement, through every bounce, never
// takes more, and takes the same statements batched.
TEST(StatementBatches, AStepTakesAtMostItsDeclaredStatements) {
    auto statementsPerStep = [] {
        std::vector<int> counts;
        machine::Machine m;
        testing_support::runProgram(m, [&] {
            app::CrawlerStateScope scope;
            app::CrawlerState& state = scope.get();
            state.crawlerCount = 727;
            app::createCrawlerState();
            rt::openGraphicsScreen(0);
            rt::clearScreen(0);
            app::placeCrawlers();
            app::colourCrawlers();
            for (int frame = 0; frame < 60; ++frame) {
                state.slot = static_cast<std::int16_t>((state.slot + 1) % app::TRAIL_SLOTS);
                for (std::int16_t c = 1; c <= state.crawlerCount; ++c) {
                    const std::int64_t before = m.clock.emulatedNs();
                    app::stepCrawler(c, state.slot);
                    counts.push_back(static_cast<int>((m.clock.emulatedNs() - before) / rt::STATEMENT_COST_NS));
                }
            }
        });
        return counts;
    };
    std::vector<int> hooked;
    {
        const rt::StatementBatchesOff eachHook;
        hooked = statementsPerStep();
    }
    const std::vector<int> batched = statementsPerStep();
    EXPECT_EQ(batched, hooked);
    int most = 0;
    for (int n : hooked) most = std::max(most, n);
    EXPECT_LE(most, app::STEP_STATEMENTS_AT_MOST);
    // Some steps bounce twice (a corner), so the bound is not loose.
    EXPECT_GE(most, 19);
}
