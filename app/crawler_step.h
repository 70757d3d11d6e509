#pragma once
// One frame of one crawler: erase its oldest circle, turn, pulse the radius,
// move, bounce off the edges and draw the new head.

#include <cstdint>

namespace app {

inline constexpr float TURN_STEP = 0.2f;     // exactly 0.20000000298023223876953125
inline constexpr float GROWTH_BIAS = 0.05f;  // exactly 0.0500000007450580596923828125
inline constexpr std::int16_t MAX_RADIUS = 5;
inline constexpr float MIRROR_ANGLE = 3.14f;  // 3.14, not pi: exactly 3.1400001049041748046875
inline constexpr std::int16_t RIGHT_LIMIT = 638;
inline constexpr std::int16_t BOTTOM_LIMIT = 398;

static_assert(static_cast<double>(TURN_STEP) == 0.20000000298023223876953125);
static_assert(static_cast<double>(GROWTH_BIAS) == 0.0500000007450580596923828125);
static_assert(static_cast<double>(MIRROR_ANGLE) == 3.1400001049041748046875);

// The most statements one step can take: all it has but one of the two
// turns. Fewer than that before the next host service, and the step takes
// each hook; otherwise its hooks cannot find anything and only count.
inline constexpr std::int32_t STEP_STATEMENTS_AT_MOST = 23;
// The statements every step takes: all but those inside the wrap, the flip
// and the four bounces (the turn takes one of its two either way).
inline constexpr std::int32_t STEP_STATEMENTS_ALWAYS = 17;

// Advances crawler 1..crawlerCount of the current crawler state by one frame
// whose head entry is `slot` (0..44); both are the caller's to guarantee.
// Consumes exactly two random values: the turn, then the growth.
void stepCrawler(std::int16_t crawler, std::int16_t slot);

}  // namespace app
