// The crawler state: table creation and its limits, the start placement and
// the colouring, and the order in which they draw from the random source.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/crawler_observer.h"
#include "app/crawler_state.h"
#include "machine/machine.h"
#include "runtime/session.h"
#include "support/program.h"
#include "support/random_script.h"
#include "support/sjis.h"

using testing_support::advanceRandomState;
using testing_support::nextRandomState;
using testing_support::randomIntOfState;
using testing_support::runProgram;
using testing_support::sjis;

namespace {

// What the start-up leaves as table storage: the machine's memory less the
// program image and its data area, which the start-up keeps. MS-DOS hands out
// whole 16-byte paragraphs.
constexpr std::uint32_t KEPT_BY_START_UP = 88 * 1024;
constexpr std::uint32_t PARAGRAPH = 16;
constexpr std::uint32_t TRAIL_TABLE_BYTES_727 = 728 * 90;

// A copy of a crawler state, taken before its run's storage goes away.
struct Snapshot {
    int count = 0;
    std::vector<std::int16_t> x, y, r, colour;
    std::vector<float> heading;
    std::uint32_t randomStateAfter = 0;

    int at(int c, int s) const { return s * (count + 1) + c; }
};

Snapshot snapshotOf(const app::CrawlerState& state) {
    Snapshot snap;
    snap.count = state.crawlerCount;
    const int rows = state.crawlerCount + 1;
    snap.x.assign(state.trailX, state.trailX + rows * app::TRAIL_SLOTS);
    snap.y.assign(state.trailY, state.trailY + rows * app::TRAIL_SLOTS);
    snap.r.assign(state.trailR, state.trailR + rows * app::TRAIL_SLOTS);
    snap.colour.assign(state.crawlerColour, state.crawlerColour + rows);
    snap.heading.assign(state.crawlerHeading, state.crawlerHeading + rows);
    snap.randomStateAfter = rt::session().numbers.randomState;
    return snap;
}

// Creates, places and colours `count` crawlers from the random state `seed`.
Snapshot setUpCrawlers(std::int16_t count, std::uint32_t seed) {
    machine::Machine m;
    Snapshot snap;
    const auto run = runProgram(m, [&] {
        app::CrawlerStateScope scope;
        scope.get().crawlerCount = count;
        app::createCrawlerState();
        rt::session().numbers.randomState = seed;
        app::placeCrawlers();
        app::colourCrawlers();
        snap = snapshotOf(scope.get());
    });
    EXPECT_EQ(run.result.runtimeErrorCode, 0);
    return snap;
}

// The error code that creating the state for `count` crawlers ends with, on a
// machine whose table storage holds `storageBytes`.
struct CreateRun {
    std::uint16_t errorCode;
    std::string console;
    bool created;
};
CreateRun createState(std::int16_t count, std::uint32_t storageBytes) {
    machine::Machine m;
    m.setAvailableMemory(KEPT_BY_START_UP + storageBytes);
    bool created = false;
    const auto run = runProgram(m, [&] {
        app::CrawlerStateScope scope;
        scope.get().crawlerCount = count;
        app::createCrawlerState();
        created = true;
    });
    return {run.result.runtimeErrorCode, run.console, created};
}

const std::string OUT_OF_MEMORY = "メモリが足りません(ERR=7)";
const std::string INDEX_RANGE = "配列の添字が許される範囲にありません(ERR=9)";

}  // namespace

// The table storage the state of `count` crawlers takes up, as the storage
// counts it.
std::uint32_t storageTaken(std::int16_t count) {
    machine::Machine m;
    std::size_t taken = 0;
    runProgram(m, [&] {
        app::CrawlerStateScope scope;
        scope.get().crawlerCount = count;
        const std::size_t before = rt::session().tables.available();
        app::createCrawlerState();
        taken = before - rt::session().tables.available();
    });
    return static_cast<std::uint32_t>(taken);
}

TEST(CrawlerState, CreationLimits) {
    constexpr std::uint32_t PLENTY = 512 * 1024;
    // Three trail tables, the colours and the headings, each a whole number
    // of paragraphs already: 200,928 bytes hold them with none to spare.
    constexpr std::uint32_t fullState = 3 * TRAIL_TABLE_BYTES_727 + 728 * 2 + 728 * 4;
    EXPECT_EQ(storageTaken(727), fullState);
    struct Case {
        std::int16_t count;
        std::uint32_t storageBytes;
        std::uint16_t expectedError;
    };
    // clang-format off
    const Case cases[] = {
        {1, PLENTY, 0},
        {8, PLENTY, 0},
        {727, PLENTY, 0},  // 65,520 bytes per trail table
        {727, fullState, 0},
        {727, fullState - PARAGRAPH, 7},  // the heading table no longer fits
        {727, 2 * TRAIL_TABLE_BYTES_727, 7},  // the third table fails
        {728, PLENTY, 9},  // 65,610 bytes
        {1000, PLENTY, 9},
        {32767, PLENTY, 9},
        {-1, PLENTY, 9},
        {-2, PLENTY, 9},
        {-32768, PLENTY, 9},
        {8, 96, 7},
        {8, 0, 7},
        // The first table decides: its size is refused before memory is looked at.
        {728, 0, 9},
        {-1, 0, 9},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", storage " + std::to_string(c.storageBytes));
        const CreateRun run = createState(c.count, c.storageBytes);
        EXPECT_EQ(run.errorCode, c.expectedError);
        EXPECT_EQ(run.created, c.expectedError == 0);
        if (c.expectedError == 7) {
            EXPECT_NE(run.console.find(sjis(OUT_OF_MEMORY)), std::string::npos);
        } else if (c.expectedError == 9) {
            EXPECT_NE(run.console.find(sjis(INDEX_RANGE)), std::string::npos);
        }
    }
}

// Each table starts all zero and holds its rows 0..count without sharing a
// byte with another: a mark written to every element of every table reads
// back intact.
TEST(CrawlerState, TablesAreSeparateZeroFilledBlocks) {
    for (const std::int16_t count : {std::int16_t{0}, std::int16_t{1}, std::int16_t{727}}) {
        SCOPED_TRACE("count " + std::to_string(count));
        machine::Machine m;
        bool allZero = true, marksIntact = true;
        const auto run = runProgram(m, [&] {
            app::CrawlerStateScope scope;
            app::CrawlerState& state = scope.get();
            state.crawlerCount = count;
            app::createCrawlerState();
            const int trail = (count + 1) * app::TRAIL_SLOTS;
            for (int i = 0; i < trail; ++i)
                allZero = allZero && state.trailX[i] == 0 && state.trailY[i] == 0 && state.trailR[i] == 0;
            for (int c = 0; c <= count; ++c)
                allZero = allZero && state.crawlerColour[c] == 0 && state.crawlerHeading[c] == 0.0f;
            for (int i = 0; i < trail; ++i) {
                state.trailX[i] = 1111;
                state.trailY[i] = 2222;
                state.trailR[i] = 3333;
            }
            for (int c = 0; c <= count; ++c) {
                state.crawlerColour[c] = 4444;
                state.crawlerHeading[c] = 5555.0f;
            }
            for (int i = 0; i < trail; ++i)
                marksIntact =
                    marksIntact && state.trailX[i] == 1111 && state.trailY[i] == 2222 && state.trailR[i] == 3333;
            for (int c = 0; c <= count; ++c)
                marksIntact = marksIntact && state.crawlerColour[c] == 4444 && state.crawlerHeading[c] == 5555.0f;
        });
        ASSERT_EQ(run.result.runtimeErrorCode, 0);
        EXPECT_TRUE(allZero);
        EXPECT_TRUE(marksIntact);
    }
}

TEST(CrawlerState, PlacementAndColoursDrawInTheirFixedOrder) {
    struct Case {
        std::int16_t count;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {1, rt::RANDOM_START_STATE}, {1, 0}, {3, 0xFFFFFF}, {5, 12345}, {20, 0x5EF600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", seed " + std::to_string(c.seed));
        const Snapshot snap = setUpCrawlers(c.count, c.seed);
        std::uint32_t state = c.seed;
        auto draw = [&](int lo, int hi) {
            state = nextRandomState(state);
            return randomIntOfState(state, lo, hi);
        };
        // Three draws per row, row 0 first: side, place along the edge, which edge.
        for (int row = 0; row <= c.count; ++row) {
            int x, y;
            if (draw(0, 1) == 0) {
                x = draw(0, 63) * 10 + 5;
                y = draw(0, 1) * 390 + 5;
            } else {
                y = draw(0, 39) * 10 + 5;
                x = draw(0, 1) * 630 + 5;
            }
            EXPECT_EQ(snap.x[snap.at(row, 0)], x) << "row " << row;
            EXPECT_EQ(snap.y[snap.at(row, 0)], y) << "row " << row;
        }
        // Then two per crawler, the low part first.
        EXPECT_EQ(snap.colour[0], 0);
        for (int crawler = 1; crawler <= c.count; ++crawler) {
            const int low = draw(1, 7);
            const int high = draw(0, 1);
            EXPECT_EQ(snap.colour[crawler], high * 8 + low) << "crawler " << crawler;
        }
        EXPECT_EQ(snap.randomStateAfter, advanceRandomState(c.seed, 3 * (c.count + 1) + 2 * c.count));
        EXPECT_EQ(snap.randomStateAfter, state);
    }
}

TEST(CrawlerState, StartStateOfAFullSetOfCrawlers) {
    for (const std::uint32_t seed : {rt::RANDOM_START_STATE, 0x123456u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Snapshot snap = setUpCrawlers(727, seed);
        std::set<int> colours;
        int onTopOrBottom = 0, onLeftOrRight = 0;
        for (int c = 0; c <= snap.count; ++c) {
            const int x = snap.x[snap.at(c, 0)];
            const int y = snap.y[snap.at(c, 0)];
            const bool horizontalEdge = (y == 5 || y == 395) && x % 10 == 5 && x >= 5 && x <= 635;
            const bool verticalEdge = (x == 5 || x == 635) && y % 10 == 5 && y >= 5 && y <= 395;
            EXPECT_TRUE(horizontalEdge || verticalEdge) << "row " << c << " at " << x << "," << y;
            onTopOrBottom += horizontalEdge;
            onLeftOrRight += verticalEdge;
            EXPECT_EQ(snap.heading[c], 0.0f);
            for (int s = 0; s < app::TRAIL_SLOTS; ++s) {
                EXPECT_EQ(snap.r[snap.at(c, s)], 0);
                if (s > 0) {
                    EXPECT_TRUE(snap.x[snap.at(c, s)] == 0 && snap.y[snap.at(c, s)] == 0);
                }
            }
            if (c > 0) colours.insert(snap.colour[c]);
        }
        EXPECT_EQ(snap.colour[0], 0);
        EXPECT_EQ(colours, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}));
        EXPECT_GT(onTopOrBottom, 0);
        EXPECT_GT(onLeftOrRight, 0);
    }
}

TEST(CrawlerState, ObserverSeesThePlacementThenTheColours) {
    struct Recorder : app::CrawlerObserver {
        std::vector<std::string> events;
        void placed(const app::CrawlerState& s) override {
            events.push_back("placed x" + std::to_string(s.x(2, 0)) + " colour" + std::to_string(s.colour(2)));
        }
        void coloured(const app::CrawlerState& s) override {
            events.push_back("coloured colour" + std::to_string(s.colour(2)));
        }
        void stepped(const app::CrawlerState&, std::int16_t, std::int16_t) override { events.push_back("stepped"); }
    } recorder;
    Snapshot snap;
    {
        app::CrawlerObserverScope observing(recorder);
        snap = setUpCrawlers(2, 777);
    }
    EXPECT_EQ(app::crawlerObserver(), nullptr);
    ASSERT_NE(snap.colour[2], 0);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{
                                   "placed x" + std::to_string(snap.x[snap.at(2, 0)]) + " colour0",
                                   "coloured colour" + std::to_string(snap.colour[2]),
                               }));
}
