#include "app/crawler_state.h"

#include "app/crawler_observer.h"
#include "app/random_int.h"
#include "runtime/error_codes.h"
#include "runtime/session.h"
#include "runtime/startup.h"
#include "runtime/statement_hook.h"

namespace app {

namespace {

// One zero-filled table of rows 0..crawlerCount with `columns` elements per
// row, or the run-time error that refuses it.
template <typename Element>
Element* createTable(std::int16_t crawlerCount, int columns, std::source_location where) {
    if (crawlerCount < 0) rt::raiseRuntimeError(rt::ERROR_INDEX_RANGE, where);
    const std::size_t bytes = (static_cast<std::size_t>(crawlerCount) + 1) * columns * sizeof(Element);
    if (bytes > MAX_TABLE_BYTES) rt::raiseRuntimeError(rt::ERROR_INDEX_RANGE, where);
    void* block = rt::session().tables.allocate(bytes);
    if (block == nullptr) rt::raiseRuntimeError(rt::ERROR_OUT_OF_MEMORY, where);
    return static_cast<Element*>(block);
}

// A start on one edge of a pair: a place along it on the 10-pixel grid, then
// which of the two edges, `span` pixels apart.
void placeOnEdge(std::int16_t& along, std::int16_t lastPlace, std::int16_t& across, std::int16_t span) {
    rt::statementHook();
    const std::int16_t place = randomInt(0, lastPlace);
    rt::statementHook();
    along = static_cast<std::int16_t>(place * 10 + 5);
    rt::statementHook();
    const std::int16_t edge = randomInt(0, 1);
    rt::statementHook();
    across = static_cast<std::int16_t>(edge * span + 5);
}

}  // namespace

void createCrawlerState(std::source_location where) {
    CrawlerState& state = crawlerState();
    state.trailX = createTable<std::int16_t>(state.crawlerCount, TRAIL_SLOTS, where);
    state.trailY = createTable<std::int16_t>(state.crawlerCount, TRAIL_SLOTS, where);
    state.trailR = createTable<std::int16_t>(state.crawlerCount, TRAIL_SLOTS, where);
    state.crawlerColour = createTable<std::int16_t>(state.crawlerCount, 1, where);
    state.crawlerHeading = createTable<float>(state.crawlerCount, 1, where);
}

// The statement hook runs before every statement, as everywhere in the
// program; the arithmetic is 16-bit and cannot leave its range here.
void placeCrawlers() {
    CrawlerState& state = crawlerState();
    rt::statementHook();
    const std::int16_t lastRow = state.crawlerCount;
    for (std::int16_t c = 0; c <= lastRow; ++c) {
        const int start = state.trailIndex(c, 0);
        rt::statementHook();
        const std::int16_t side = randomInt(0, 1);
        rt::statementHook();
        if (side == 0) {
            placeOnEdge(state.trailX[start], 63, state.trailY[start], 390);  // top or bottom
        } else {
            placeOnEdge(state.trailY[start], 39, state.trailX[start], 630);  // left or right
        }
    }
    if (CrawlerObserver* observer = crawlerObserver()) observer->placed(state);
}

void colourCrawlers() {
    CrawlerState& state = crawlerState();
    rt::statementHook();
    const std::int16_t lastCrawler = state.crawlerCount;
    for (std::int16_t c = 1; c <= lastCrawler; ++c) {
        rt::statementHook();
        const std::int16_t low = randomInt(1, 7);
        rt::statementHook();
        const std::int16_t high = randomInt(0, 1);
        rt::statementHook();
        state.crawlerColour[c] = static_cast<std::int16_t>(high * 8 + low);
    }
    if (CrawlerObserver* observer = crawlerObserver()) observer->coloured(state);
}

}  // namespace app
