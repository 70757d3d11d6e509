// The bare loop the throughput run measures the program against does the
// program's work: for several counts and clocks, every step's entry and
// heading, the emulated time at every frame start and at the end, the
// frame the run ends at (STOP or the time limit) and the last picture are
// the program's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/crawler_observer.h"
#include "app/crawler_state.h"
#include "app/driver.h"
#include "bench/bare_loop.h"
#include "machine/machine.h"
#include "runtime/scheduler/statement_clock.h"
#include "support/program.h"
#include "support/scripted_host.h"

namespace {

// One run's record: lines in the order things happened, and the bytes of page 0. The two runs
// match when both parts do.
struct Dump {
    std::vector<std::string> lines;
    std::vector<std::uint8_t> picture;
};

// Nine significant digits tell any two different singles apart, so equal text means an equal
// heading. Six ints of at most 11 characters, six commas and a heading of at most 15 make 87,
// which fits the 96 bytes with the terminator.
std::string stepLine(int frame, int c, int slot, int x, int y, int r, float heading) {
    char line[96];
    std::snprintf(line, sizeof line, "%d,%d,%d,%d,%d,%d,%.9g", frame, c, slot, x, y, r, static_cast<double>(heading));
    return line;
}

std::string timeLine(const char* what, long long ns) { return what + std::string(" at ") + std::to_string(ns); }

// Writes the program's run in the line format bareDump uses. A step arrives without its frame
// number, so the last frameStarting supplies it.
class Recorder : public app::CrawlerObserver {
public:
    Recorder(const machine::Machine& m, Dump& dump) : m_(m), dump_(dump) {}
    void frameStarting(std::uint32_t frame) override {
        frame_ = static_cast<int>(frame);
        dump_.lines.push_back(timeLine(("frame " + std::to_string(frame)).c_str(), m_.clock.emulatedNs()));
    }
    void stepped(const app::CrawlerState& s, std::int16_t c, std::int16_t slot) override {
        dump_.lines.push_back(
            stepLine(frame_, c, slot, s.x(c, slot), s.y(c, slot), s.radiusValue(c, slot), s.heading(c)));
    }

private:
    const machine::Machine& m_;
    Dump& dump_;
    int frame_ = 0;
};

struct Case {
    int crawlers;
    int frames;
    // Nanoseconds since midnight: 12 * HOUR_NS is noon.
    std::int64_t clockNs;
};

// The program, headless, STOP pressed as the last frame starts; the picture
// as the shut-down is about to clear it.
Dump programDump(const Case& c, std::int64_t& entryNs) {
    Dump dump;
    machine::Machine m;
    const std::string tail = std::to_string(c.crawlers);
    m.setCommandTail(std::vector<std::uint8_t>(tail.begin(), tail.end()));
    m.clock.start(machine::Clock::Source::Emulated, c.clockNs);
    testing_support::ScriptedHost host(std::to_string(c.frames) + ":STOP");
    m.attachHost(&host);
    // The hook takes a plain function and a context pointer, so what the lambda needs travels in
    // this struct.
    struct Kept {
        machine::Machine* m;
        Dump* dump;
        bool done = false;
    } kept{&m, &dump};
    // Only the first clear after a recorded line counts; done shuts out later ones. The page is
    // copied here because the clear is about to wipe it. Two statements at 3800 ns each have
    // already run, so 7600 ns come off the end time.
    m.graphics.setClearHook(
        [](void* context) {
            auto* k = static_cast<Kept*>(context);
            if (k->done || k->dump->lines.empty()) return;  // the set-up's clear
            k->done = true;
            const auto page = k->m->graphics.page(0);
            k->dump->picture.assign(page.begin(), page.end());
            // After the shut-down's first two statements.
            k->dump->lines.push_back(timeLine("end", k->m->clock.emulatedNs() - 2 * rt::STATEMENT_COST_NS));
        },
        &kept);
    Recorder recorder(m, dump);
    const app::CrawlerObserverScope observing(recorder);
    // Stays -1 if the main routine is never entered.
    entryNs = -1;
    // The time is read inside the main routine, after the start-up, so the bare loop can begin at
    // the same emulated instant.
    testing_support::runProgram(m, [&] {
        entryNs = m.clock.emulatedNs();
        app::crawlersMain();
    });
    // The hook's context and the host are locals that go before the machine does, so both are
    // detached first.
    m.graphics.setClearHook(nullptr, nullptr);
    m.attachHost(nullptr);
    return dump;
}

// Needs the entry time programDump measured, so that run comes first. No machine is involved, only
// a graphics object of its own.
Dump bareDump(const Case& c, std::int64_t entryNs) {
    Dump dump;
    machine::Graphics graphics;
    graphics.initialise();
    bare::Run run;
    run.crawlers = c.crawlers;
    run.frames = c.frames;
    run.startOfDayNs = c.clockNs;
    run.entryNs = entryNs;
    const bare::Result result = bare::runBareLoop(
        run, graphics,
        [&](int frame, std::int64_t ns) {
            dump.lines.push_back(timeLine(("frame " + std::to_string(frame)).c_str(), ns));
        },
        [&](const bare::Step& s) {
            dump.lines.push_back(stepLine(s.frame, s.crawler, s.slot, s.x, s.y, s.r, s.heading));
        });
    // Taken as it stands: no shut-down statements are counted here.
    dump.lines.push_back(timeLine("end", result.emulatedNs));
    const auto page = graphics.page(0);
    dump.picture.assign(page.begin(), page.end());
    return dump;
}

constexpr std::int64_t SECOND_NS = 1'000'000'000;
constexpr std::int64_t HOUR_NS = 3600 * SECOND_NS;

}  // namespace

TEST(BareLoop, DoesTheProgramsWork) {
    // The second clock starts 1.23 s past seven, multiplied before dividing to stay in whole
    // numbers; the third has two seconds left before midnight.
    const Case cases[] = {
        {8, 300, 12 * HOUR_NS},
        {1, 50, 7 * HOUR_NS + 123 * SECOND_NS / 100},
        {40, 120, 23 * HOUR_NS + 59 * 60 * SECOND_NS + 58 * SECOND_NS},  // through midnight
        {727, 12, 9 * HOUR_NS + 1},
        {2, 20'000, 15 * HOUR_NS + 33 * SECOND_NS},  // the time limit ends it first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.crawlers) + " crawlers, " + std::to_string(c.frames) + " frames");
        std::int64_t entryNs = 0;
        const Dump program = programDump(c, entryNs);
        const Dump bare = bareDump(c, entryNs);
        // Two nearly empty records would agree without proving anything.
        ASSERT_GT(program.lines.size(), 10u);
        // Equal lengths make the indexing below valid for both; the last lines show where each run
        // ended.
        ASSERT_EQ(program.lines.size(), bare.lines.size()) << program.lines.back() << " / " << bare.lines.back();
        for (std::size_t i = 0; i < program.lines.size(); ++i)
            ASSERT_EQ(program.lines[i], bare.lines[i]) << "line " << i;
        // Compared as a bool so that a mismatch does not print the whole page.
        EXPECT_TRUE(program.picture == bare.picture);
    }
}
