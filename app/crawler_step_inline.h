#pragma once
// The crawler step's body, inline for the frame loop; stepCrawler is the
// same step out of line.

#include <cfloat>
#include <cstdlib>

#include "app/crawler_observer.h"
#include "app/crawler_state.h"
#include "app/crawler_step.h"
#include "app/random_int.h"
#include "runtime/circle.h"
#include "runtime/numbers.h"
#include "runtime/scheduler/batches.h"
#include "runtime/session.h"

// The single-precision steps below use plain float arithmetic. That is the
// run time's checked arithmetic exactly, because no operation here can reach
// its error or flush cases: float operations are evaluated in single
// precision (the assert below, and -ffp-contract=off keeps multiply and add
// apart); every heading is a whole multiple of 2^-26 and far below 2^27
// (sine and cosine refuse anything larger first), so sums of headings are
// never subnormal; a move is at most 7 pixels from a centre inside the
// screen, so no product or sum overflows; a multiple of 2^-26 below 2^27
// never comes near enough to a multiple of pi/2 for its cosine or sine to
// approach the smallest normal single, so no product, and no nonzero sum
// with a whole-pixel position, is subnormal; and no operand ever is. For
// the same reasons the floors and roundings need no checks: the growth's
// sum is in [0.05, 1.05), a radius stays within -5..5 and a position within
// the screen, so every rounding lands well inside the 16-bit range.
static_assert(FLT_EVAL_METHOD == 0, "float expressions must be evaluated in single precision");

namespace app {

namespace detail {

inline constexpr std::int16_t COLOUR_ERASE = 0;
inline constexpr float NEGATIVE_TURN = -TURN_STEP;  // the exact negation

inline std::int16_t signOf(std::int16_t v) { return static_cast<std::int16_t>((v > 0) - (v < 0)); }

inline std::int16_t magnitude(std::int16_t v) { return static_cast<std::int16_t>(std::abs(v)); }

// (slot + ahead) % TRAIL_SLOTS for 0 <= ahead < TRAIL_SLOTS; a slot the
// driver hands over needs no division for it.
inline std::int16_t slotAhead(std::int16_t slot, int ahead) {
    const int sum = slot + ahead;
    if (slot >= 0 && slot < TRAIL_SLOTS) [[likely]] {
        return static_cast<std::int16_t>(sum >= TRAIL_SLOTS ? sum - TRAIL_SLOTS : sum);
    }
    return static_cast<std::int16_t>(sum % TRAIL_SLOTS);
}

// Where a frame's steps find their trail entries: the index of crawler 0's
// head entry, previous head and oldest entry, to which a step adds its
// crawler. The same for every crawler of a frame.
struct TrailRows {
    int head, previous, oldest;
};

inline TrailRows trailRows(const CrawlerState& state, std::int16_t slot) {
    return {state.trailIndex(0, slot), state.trailIndex(0, slotAhead(slot, TRAIL_SLOTS - 1)),
            state.trailIndex(0, slotAhead(slot, 1))};
}

// The statement hook runs before each numbered step and before the body of
// each branch taken, as it would before each statement of the program:
// branchHook inside the wrap, the flip and the bounces, statementHook
// everywhere else.
template <typename StatementHook, typename BranchHook>
void stepStatements(StatementHook statementHook, BranchHook branchHook, CrawlerState& state, std::int16_t crawler,
                    const TrailRows& rows) {
    // 1. The oldest entry is erased; the previous head is where we move from.
    statementHook();
    const int oldest = rows.oldest + crawler;
    const int previous = rows.previous + crawler;
    const int head = rows.head + crawler;
    // The entries' places are fixed for the whole step.
    std::int16_t& x = state.trailX[head];
    std::int16_t& y = state.trailY[head];
    std::int16_t& r = state.trailR[head];
    const std::int16_t& previousR = state.trailR[previous];
    float& heading = state.crawlerHeading[crawler];

    // 2. Erase exactly the circle the oldest entry drew 44 steps ago.
    statementHook();
    rt::drawWholeCircle(state.trailX[oldest], state.trailY[oldest], magnitude(state.trailR[oldest]), COLOUR_ERASE);

    // 3. Turn.
    statementHook();
    float newHeading;
    if (randomInt(0, 1) == 0) {
        statementHook();
        newHeading = heading + NEGATIVE_TURN;
    } else {
        statementHook();
        newHeading = heading + TURN_STEP;
    }

    // 4. Grow by one about every twentieth step (the sum rounds up to 1.0
    // for the top 5 % of random values).
    statementHook();
    const float growth = rt::floorNonNegative(rt::randomValue(rt::session().numbers) + GROWTH_BIAS);
    statementHook();
    r = rt::roundToIntInRange(static_cast<float>(previousR) + growth);

    // 5. The magnitude before wrap and flip sets this step's length and margins.
    statementHook();
    const std::int16_t radiusMagnitude = magnitude(r);

    // 6. Wrap: past the largest radius the crawler starts shrinking.
    statementHook();
    if (r > MAX_RADIUS) {
        branchHook();
        r = -MAX_RADIUS;
    }

    // 7. Flip: shrinking through zero turns into growing; zero stays zero.
    statementHook();
    if (radiusMagnitude < 1) {
        branchHook();
        r = static_cast<std::int16_t>(-signOf(previousR));
    }

    // 8.
    statementHook();
    heading = newHeading;

    // 9, 10. Move by radiusMagnitude + 1 pixels along the new heading.
    const float stepLength = static_cast<float>(radiusMagnitude + 1);
    statementHook();
    x = rt::roundToIntInRange(static_cast<float>(state.trailX[previous]) + stepLength * rt::cosine(newHeading));
    statementHook();
    y = rt::roundToIntInRange(static_cast<float>(state.trailY[previous]) + stepLength * rt::sine(newHeading));

    // 11. Bounce: clamp the position and mirror the heading for the next
    // step, each test seeing what the ones before it left.
    const std::int16_t lowLimit = static_cast<std::int16_t>(radiusMagnitude + 1);
    const std::int16_t rightLimit = static_cast<std::int16_t>(RIGHT_LIMIT - radiusMagnitude);
    const std::int16_t bottomLimit = static_cast<std::int16_t>(BOTTOM_LIMIT - radiusMagnitude);
    statementHook();
    if (x > rightLimit) {
        branchHook();
        x = rightLimit;
        heading = MIRROR_ANGLE - heading;
    }
    statementHook();
    if (y > bottomLimit) {
        branchHook();
        y = bottomLimit;
        heading = -heading;
    }
    statementHook();
    if (x < lowLimit) {
        branchHook();
        x = lowLimit;
        heading = MIRROR_ANGLE - heading;
    }
    statementHook();
    if (y < lowLimit) {
        branchHook();
        y = lowLimit;
        heading = -heading;
    }

    // 12. Draw the new head.
    statementHook();
    rt::drawWholeCircle(x, y, magnitude(r), state.crawlerColour[crawler]);
}

}  // namespace detail

// stepCrawler, inline for the frame loop, which calls it for every crawler
// with the frame's rows (detail::trailRows of the frame's slot).
inline void stepCrawlerInline(std::int16_t crawler, std::int16_t slot, const detail::TrailRows& rows) {
    CrawlerState& state = crawlerState();
    // Nothing in the step reaches the host or the events, so when its
    // statements cannot reach the next host service it runs as one batch.
    rt::statementBatchWithBranches<STEP_STATEMENTS_AT_MOST, STEP_STATEMENTS_ALWAYS>(
        rt::session(), [&](auto statementHook, auto branchHook) {
            detail::stepStatements(statementHook, branchHook, state, crawler, rows);
        });
    if (CrawlerObserver* observer = crawlerObserver()) observer->stepped(state, crawler, slot);
}

}  // namespace app
