// The crawler step: hand-computed single-precision cases at the edges and
// through the radius cycle, the ring of slots, and a long run's invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/crawler_observer.h"
#include "app/crawler_state.h"
#include "app/crawler_step.h"
#include "machine/machine.h"
#include "runtime/events.h"
#include "runtime/screen.h"
#include "runtime/session.h"
#include "support/program.h"
#include "support/random_script.h"

using testing_support::advanceRandomState;
using testing_support::nextRandomState;
using testing_support::runProgram;
using testing_support::stateForStep;

namespace {

constexpr std::int16_t CRAWLER = 1;
constexpr std::int16_t COLOUR = 4;

struct Entry {
    std::int16_t x, y, r;
};

// Runs `body` on a fresh program with one crawler of colour 4, the screen set
// up as the driver sets it up.
template <typename Body>
void withOneCrawler(machine::Machine& m, Body body) {
    const auto run = runProgram(m, [&] {
        app::CrawlerStateScope scope;
        app::CrawlerState& state = scope.get();
        state.crawlerCount = 1;
        app::createCrawlerState();
        rt::openGraphicsScreen(0);
        rt::clearScreen(0);
        state.crawlerColour[CRAWLER] = COLOUR;
        body(state);
    });
    ASSERT_EQ(run.result.runtimeErrorCode, 0);
}

void setEntry(app::CrawlerState& state, int s, Entry e) {
    const int i = state.trailIndex(CRAWLER, s);
    state.trailX[i] = e.x;
    state.trailY[i] = e.y;
    state.trailR[i] = e.r;
}

Entry entryAt(const app::CrawlerState& state, int s) {
    return {state.x(CRAWLER, s), state.y(CRAWLER, s), state.radiusValue(CRAWLER, s)};
}

int countColour(const machine::Machine& m, int cx, int cy, int r, int colour) {
    int n = 0;
    for (int y = cy - r - 1; y <= cy + r + 1; ++y)
        for (int x = cx - r - 1; x <= cx + r + 1; ++x)
            if (x >= 0 && x < 640 && y >= 0 && y < 400 && m.graphics.page(0)[y * 640 + x] == colour) ++n;
    return n;
}

int litPixels(const machine::Machine& m) {
    int n = 0;
    for (const std::uint8_t pixel : m.graphics.page(0)) n += pixel != 0;
    return n;
}

// The radius value that growth makes of a value: 1, 2, .., 5, -5, -4, .., -1, 1.
int grown(int r) {
    if (r == 5) return -5;
    if (r == -1) return 1;
    return r + 1;
}

}  // namespace

TEST(CrawlerStep, GoldenCases) {
    struct Case {
        const char* name;
        Entry previous;
        float heading;
        int turn;  // 0: -0.2, 1: +0.2
        bool grow;
        Entry expected;
        float expectedHeading;
    };
    // Worked out by hand in single precision: positions are previous +
    // (m + 1) x cos or sin of the turned heading, rounded; then clamped.
    const Case cases[] = {
        {"radius 0 creeps one pixel", {315, 5, 0}, 0.0f, 0, false, {316, 5, 0}, -0.2f},
        {"turn right", {300, 200, 0}, 0.0f, 1, false, {301, 200, 0}, 0.2f},
        {"first growth moves two", {300, 200, 0}, 0.0f, 1, true, {302, 200, 1}, 0.2f},
        {"shrinking keeps its sign", {300, 200, -3}, 0.0f, 1, false, {304, 201, -3}, 0.2f},
        {"shrinking growth", {300, 200, -3}, 0.0f, 1, true, {303, 201, -2}, 0.2f},
        // Growth from 5: stored -5, drawn 5, moves 7 with margin 6.
        {"growth from 5 at the right edge", {630, 200, 5}, 0.2f, 0, true, {632, 200, -5}, 3.14f},
        {"growth from 5 at the left edge", {10, 200, 5}, 2.94f, 1, true, {7, 200, -5}, 0.0f},
        // Growth from -1: stored +1, moves 1 with margin 0.
        {"growth from -1 at the right edge", {638, 200, -1}, 0.2f, 0, true, {638, 200, 1}, 3.14f},
        {"growth from -1 at the left edge", {1, 200, -1}, 2.94f, 1, true, {1, 200, 1}, 0.0f},
        {"growth from -1 at the bottom", {300, 398, -1}, 1.375f, 1, true, {300, 398, 1}, -1.5750000476837158f},
        {"growth from -1 at the top", {300, 1, -1}, -1.375f, 0, true, {300, 1, 1}, 1.5750000476837158f},
        // 3.14 - 0.2 is the single nearest to 2.94.
        {"right edge with heading 0.2", {636, 200, 3}, 0.0f, 1, false, {635, 201, 3}, 2.94f},
        {"far beyond the right edge", {638, 200, 5}, 0.0f, 1, false, {633, 201, 5}, 2.94f},
        // Both mirrors, x first: -(3.14 - 0.8) and -(3.14 - (-2.356)).
        {"bottom right corner", {638, 398, 0}, 0.6f, 1, false, {638, 398, 0}, -2.3400001525878906f},
        {"top left corner", {1, 1, 0}, -2.156f, 0, false, {1, 1, 0}, -5.496000289916992f},
        // Heading 0.0 mirrored at a y edge stays 0.0.
        {"heading 0 at the bottom", {300, 398, 1}, 0.2f, 0, false, {302, 397, 1}, 0.0f},
        // Headings far outside [-pi, pi] are used as they are.
        {"heading near 1000 pi", {300, 200, 2}, 3141.3928f, 1, false, {303, 200, 2}, 3141.5927734375f},
        {"heading -12345.8", {300, 200, 3}, -12345.6f, 0, false, {303, 202, 3}, -12345.7998046875f},
        {"heading too large to turn", {300, 200, 3}, 1.0e7f, 1, false, {296, 202, 3}, 1.0e7f},
    };
    constexpr std::int16_t SLOT = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine::Machine m;
        Entry after{};
        float heading = 0;
        std::uint32_t randomBefore = 0, randomAfter = 0;
        withOneCrawler(m, [&](app::CrawlerState& state) {
            setEntry(state, SLOT - 1, c.previous);
            state.crawlerHeading[CRAWLER] = c.heading;
            randomBefore = stateForStep(c.turn, c.grow);
            rt::session().numbers.randomState = randomBefore;
            app::stepCrawler(CRAWLER, SLOT);
            randomAfter = rt::session().numbers.randomState;
            after = entryAt(state, SLOT);
            heading = state.heading(CRAWLER);
        });
        EXPECT_EQ(after.x, c.expected.x);
        EXPECT_EQ(after.y, c.expected.y);
        EXPECT_EQ(after.r, c.expected.r);
        EXPECT_EQ(heading, c.expectedHeading);
        EXPECT_EQ(randomAfter, advanceRandomState(randomBefore, 2)) << "two draws per step";
    }
}

TEST(CrawlerStep, MirrorAngleIsThreePointOneFourNotPi) {
    // A heading of exactly 0 mirrored at an x edge.
    machine::Machine m;
    float heading = 0;
    withOneCrawler(m, [&](app::CrawlerState& state) {
        setEntry(state, 0, {638, 200, 0});
        state.crawlerHeading[CRAWLER] = 0.2f;
        rt::session().numbers.randomState = stateForStep(0, false);
        app::stepCrawler(CRAWLER, 1);
        heading = state.heading(CRAWLER);
    });
    EXPECT_EQ(static_cast<double>(heading), 3.1400001049041748046875);
}

TEST(CrawlerStep, RingOfSlotsWrapsAtBothEnds) {
    struct Case {
        std::int16_t slot, previous, oldest;
    };
    for (const Case& c : {Case{44, 43, 0}, Case{0, 44, 1}, Case{1, 0, 2}, Case{22, 21, 23}}) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        machine::Machine m;
        std::vector<Entry> before, after;
        int oldestLeft = -1, untouchedLeft = -1, headDrawn = -1;
        withOneCrawler(m, [&](app::CrawlerState& state) {
            // Every entry its own circle of colour 15, none touching another.
            for (int s = 0; s < app::TRAIL_SLOTS; ++s) {
                const Entry e{static_cast<std::int16_t>(20 + (s % 9) * 60),
                              static_cast<std::int16_t>(20 + (s / 9) * 60), 2};
                setEntry(state, s, e);
                rt::drawCircle(e.x, e.y, 2.0f, 15);
                before.push_back(e);
            }
            rt::session().numbers.randomState = stateForStep(1, false);
            app::stepCrawler(CRAWLER, c.slot);
            for (int s = 0; s < app::TRAIL_SLOTS; ++s) after.push_back(entryAt(state, s));
            // The screen is read before the end of the program clears it.
            const Entry oldest = before[c.oldest];
            const Entry untouched = before[(c.oldest + 10) % app::TRAIL_SLOTS];
            oldestLeft = countColour(m, oldest.x, oldest.y, 2, 15);
            untouchedLeft = countColour(m, untouched.x, untouched.y, 2, 15);
            headDrawn = countColour(m, after[c.slot].x, after[c.slot].y, 2, COLOUR);
        });
        const Entry head = after.at(c.slot);
        // Moved from the previous head: 3 pixels at 0.2 rad is (+3, +1).
        EXPECT_EQ(head.x, before[c.previous].x + 3);
        EXPECT_EQ(head.y, before[c.previous].y + 1);
        EXPECT_EQ(head.r, 2);
        for (int s = 0; s < app::TRAIL_SLOTS; ++s) {
            if (s == c.slot) continue;
            EXPECT_TRUE(after[s].x == before[s].x && after[s].y == before[s].y && after[s].r == before[s].r)
                << "entry " << s << " changed";
        }
        EXPECT_EQ(oldestLeft, 0) << "the oldest circle is erased";
        EXPECT_GT(untouchedLeft, 0);
        EXPECT_GT(headDrawn, 0);
    }
}

TEST(CrawlerStep, FirstFrameContinuesFromThePlacement) {
    machine::Machine m;
    Entry start{}, head{}, erased{};
    float heading = 0;
    std::uint32_t before = 0;
    withOneCrawler(m, [&](app::CrawlerState& state) {
        app::placeCrawlers();
        app::colourCrawlers();
        start = entryAt(state, 0);
        erased = entryAt(state, 2);
        before = rt::session().numbers.randomState;
        app::stepCrawler(CRAWLER, 1);
        head = entryAt(state, 1);
        heading = state.heading(CRAWLER);
    });
    // The oldest entry of the first frame was never written.
    EXPECT_TRUE(erased.x == 0 && erased.y == 0 && erased.r == 0);
    const std::uint32_t turnState = nextRandomState(before);
    const bool grows = nextRandomState(turnState) >= testing_support::FIRST_GROWTH_STATE;
    EXPECT_EQ(heading, turnState >= testing_support::RANDOM_SPAN / 2 ? 0.2f : -0.2f);
    // From radius 0 a step is 1 pixel, or 2 with the first growth; at 0.2 rad
    // either way only x changes.
    EXPECT_EQ(head.x, start.x + (grows ? 2 : 1));
    EXPECT_EQ(head.y, start.y);
    EXPECT_EQ(head.r, grows ? 1 : 0);
}

TEST(CrawlerStep, ObserverIsToldAfterEveryStep) {
    struct Recorder : app::CrawlerObserver {
        std::vector<std::string> steps;
        void stepped(const app::CrawlerState& s, std::int16_t crawler, std::int16_t slot) override {
            steps.push_back(std::to_string(crawler) + "," + std::to_string(slot) + "," +
                            std::to_string(s.x(crawler, slot)));
        }
    } recorder;
    app::CrawlerObserverScope observing(recorder);
    machine::Machine m;
    std::vector<std::string> expected;
    withOneCrawler(m, [&](app::CrawlerState& state) {
        setEntry(state, 0, {300, 200, 0});
        for (std::int16_t s = 1; s <= 3; ++s) {
            app::stepCrawler(CRAWLER, s);
            expected.push_back("1," + std::to_string(s) + "," + std::to_string(state.x(CRAWLER, s)));
        }
    });
    EXPECT_EQ(recorder.steps, expected);
}

// Many thousands of steps from the real start-up: every step keeps its
// circle inside the screen, walks the radius cycle, moves at most 7 pixels
// and draws two random values. And the screen is exactly what it should be:
// replaying the circles with each crawler's k-th step erasing the circle of
// its step k - 44 (the start entry for k = 44, nothing drawn before that)
// gives the same picture.
TEST(CrawlerStep, LongRunKeepsItsInvariants) {
    struct Checker : app::CrawlerObserver {
        int steps = 0;
        int failures = 0;
        std::uint32_t randomState = 0;
        std::vector<std::pair<std::int16_t, Entry>> heads;  // in the order drawn
        void fail(const std::string& what, int crawler, int slot) {
            if (++failures <= 5)
                ADD_FAILURE() << what << " at step " << steps << ", crawler " << crawler << ", slot " << slot;
        }
        void stepped(const app::CrawlerState& s, std::int16_t crawler, std::int16_t slot) override {
            ++steps;
            const int previousSlot = (slot + 44) % 45;
            const int x = s.x(crawler, slot), y = s.y(crawler, slot), r = s.radiusValue(crawler, slot);
            const int drawn = std::abs(r);
            const int previousR = s.radiusValue(crawler, previousSlot);
            if (r < -5 || r > 5) fail("radius value " + std::to_string(r), crawler, slot);
            if (x - drawn < 1 || x + drawn > 638 || y - drawn < 1 || y + drawn > 398)
                fail("circle leaves the screen", crawler, slot);
            if (r != previousR && r != grown(previousR)) fail("radius jumped", crawler, slot);
            if (std::abs(x - s.x(crawler, previousSlot)) > 7 || std::abs(y - s.y(crawler, previousSlot)) > 7)
                fail("moved too far", crawler, slot);
            // Why plain single arithmetic is exact here: headings stay on the
            // 2^-26 grid, so they never turn subnormal.
            const double scaledHeading = std::ldexp(static_cast<double>(s.heading(crawler)), 26);
            if (scaledHeading != std::floor(scaledHeading)) fail("heading off the 2^-26 grid", crawler, slot);
            const std::uint32_t now = rt::session().numbers.randomState;
            if (now != advanceRandomState(randomState, 2)) fail("not two draws", crawler, slot);
            randomState = now;
            heads.emplace_back(crawler,
                               Entry{s.x(crawler, slot), s.y(crawler, slot), static_cast<std::int16_t>(drawn)});
        }
    };
    struct Run {
        std::int16_t crawlers;
        int frames;
    };
    for (const Run run : {Run{1, 6000}, Run{727, 80}}) {
        SCOPED_TRACE(std::to_string(run.crawlers) + " crawlers");
        Checker checker;
        app::CrawlerObserverScope observing(checker);
        machine::Machine m;
        int lit = -1;
        bool replayMatches = false;
        const auto result = runProgram(m, [&] {
            app::CrawlerStateScope scope;
            app::CrawlerState& state = scope.get();
            state.crawlerCount = run.crawlers;
            app::createCrawlerState();
            rt::openGraphicsScreen(0);
            rt::clearScreen(0);
            app::placeCrawlers();
            app::colourCrawlers();
            std::vector<Entry> starts;
            for (int c = 0; c <= state.crawlerCount; ++c) starts.push_back({state.x(c, 0), state.y(c, 0), 0});
            checker.randomState = rt::session().numbers.randomState;
            for (int frame = 0; frame < run.frames; ++frame) {
                state.slot = static_cast<std::int16_t>((state.slot + 1) % app::TRAIL_SLOTS);
                for (std::int16_t c = 1; c <= state.crawlerCount; ++c) app::stepCrawler(c, state.slot);
            }
            lit = litPixels(m);
            const std::vector<std::uint8_t> picture(m.graphics.page(0).begin(), m.graphics.page(0).end());
            rt::clearScreen(0);
            std::vector<std::vector<Entry>> history(starts.size());
            for (const auto& [crawler, head] : checker.heads) {
                std::vector<Entry>& earlier = history[crawler];
                const std::size_t k = earlier.size() + 1;
                const Entry erased = k < 44 ? Entry{0, 0, 0} : k == 44 ? starts[crawler] : earlier[k - 45];
                rt::drawCircle(erased.x, erased.y, static_cast<float>(erased.r), 0);
                rt::drawCircle(head.x, head.y, static_cast<float>(head.r), state.colour(crawler));
                earlier.push_back(head);
            }
            replayMatches = std::equal(picture.begin(), picture.end(), m.graphics.page(0).begin());
        });
        ASSERT_EQ(result.result.runtimeErrorCode, 0);
        EXPECT_EQ(checker.steps, run.crawlers * run.frames);
        EXPECT_EQ(checker.failures, 0);
        EXPECT_GT(lit, 0);
        EXPECT_TRUE(replayMatches);
    }
}

namespace {

int handlerRuns = 0;
bool keepTrapping = false;

// Notes its own event again, so that it runs at every statement boundary.
void countingHandler() {
    ++handlerRuns;
    if (keepTrapping) rt::noteOccurrence(rt::STOP_EVENT);
    rt::returnFromHandler();
}

}  // namespace

// A trapped event is delivered between the statements of a step, at every
// numbered step at least, and does not change what the step does.
TEST(CrawlerStep, EventsRunBetweenItsStatements) {
    auto stepOnce = [](bool trapping, int& runs) {
        machine::Machine m;
        Entry head{};
        float heading = 0;
        std::uint32_t randomAfter = 0;
        withOneCrawler(m, [&](app::CrawlerState& state) {
            setEntry(state, 6, {300, 200, 5});
            state.crawlerHeading[CRAWLER] = 1.0f;
            rt::session().numbers.randomState = stateForStep(1, true);
            handlerRuns = 0;
            if (trapping) {
                rt::setEventHandler(rt::STOP_EVENT, countingHandler);
                rt::enableEvent(rt::STOP_EVENT);
                keepTrapping = true;
                rt::noteOccurrence(rt::STOP_EVENT);
            }
            app::stepCrawler(CRAWLER, 7);
            keepTrapping = false;
            runs = handlerRuns;
            head = entryAt(state, 7);
            heading = state.heading(CRAWLER);
            randomAfter = rt::session().numbers.randomState;
        });
        return std::tuple{head.x, head.y, head.r, heading, randomAfter};
    };
    int quietRuns = -1, trappedRuns = -1;
    const auto quiet = stepOnce(false, quietRuns);
    const auto trapped = stepOnce(true, trappedRuns);
    EXPECT_EQ(quietRuns, 0);
    EXPECT_GE(trappedRuns, 12);
    EXPECT_EQ(trapped, quiet);
}
