#pragma once
// The crawler state: what the animation remembers between frames, and the
// start-up placement and colouring that fill it.
//
// One CrawlerState exists per run of the program. Its owner (the driver, or
// a test) makes it current with a CrawlerStateScope; the routines below work
// on the current one, as the program's routines work on its program-wide
// tables. The tables themselves are blocks of the run time's table storage,
// so they live exactly as long as the run's session.

#include <cstddef>
#include <cstdint>

#include "compat/source_location.h"
#include "runtime/current_scope.h"

namespace app {

inline constexpr int TRAIL_SLOTS = 45;
inline constexpr std::size_t MAX_TABLE_BYTES = 65536;

struct CrawlerState {
    std::int16_t crawlerCount = 0;
    std::int16_t slot = 0;  // head entry of every trail in this frame; the driver's to advance

    // Rows 0..crawlerCount; a trail table is indexed slot-major with the
    // crawler varying fastest. Null until createCrawlerState.
    std::int16_t* trailX = nullptr;
    std::int16_t* trailY = nullptr;
    std::int16_t* trailR = nullptr;
    std::int16_t* crawlerColour = nullptr;
    float* crawlerHeading = nullptr;

    // Position of element (crawler, slot) in a trail table. No range check:
    // callers only use indices the tables hold.
    int trailIndex(int crawler, int trailSlot) const { return trailSlot * (crawlerCount + 1) + crawler; }

    // Read-only views for observers and tests.
    std::int16_t x(int crawler, int trailSlot) const { return trailX[trailIndex(crawler, trailSlot)]; }
    std::int16_t y(int crawler, int trailSlot) const { return trailY[trailIndex(crawler, trailSlot)]; }
    std::int16_t radiusValue(int crawler, int trailSlot) const { return trailR[trailIndex(crawler, trailSlot)]; }
    std::int16_t colour(int crawler) const { return crawlerColour[crawler]; }
    float heading(int crawler) const { return crawlerHeading[crawler]; }
};

namespace detail {
inline CrawlerState* currentCrawlerState = nullptr;
}

// The crawler state of the run in progress. Only valid inside a scope.
inline CrawlerState& crawlerState() { return *detail::currentCrawlerState; }

// Makes a fresh, all-zero crawler state current for its lifetime. It is
// left by unwinding too, when the program ends from inside the scope.
class CrawlerStateScope : public rt::OwnedCurrentScope<CrawlerState> {
public:
    CrawlerStateScope() : OwnedCurrentScope(detail::currentCrawlerState) {}
};

// Creates the five tables for rows 0..crawlerCount, zero-filled, in the order
// trailX, trailY, trailR, crawlerColour, crawlerHeading. The first table that
// cannot be made ends the program: error 9 for a negative count or a table
// over MAX_TABLE_BYTES, error 7 when the table storage cannot hold it.
void createCrawlerState(std::source_location where = std::source_location::current());

// Start positions in slot 0 of rows 0..crawlerCount, on a 10-pixel grid five
// pixels inside the border: three random draws per row, row 0 first.
void placeCrawlers();

// Colours 1..7 or 9..15 for crawlers 1..crawlerCount: two draws each.
void colourCrawlers();

}  // namespace app
