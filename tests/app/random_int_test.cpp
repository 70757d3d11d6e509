// Random whole numbers: every random value through each range the program uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "app/random_int.h"
#include "machine/machine.h"
#include "runtime/numbers.h"
#include "runtime/session.h"
#include "support/program.h"

namespace {

// A 24-bit value fits a single's significand, so value / 2^24 is exact for each value below this
// and any rounding comes from the later multiplication.
constexpr std::uint32_t SPAN = 1u << 24;

// Unoptimised and sanitizer builds count only the ranges whose products
// round; the others are exact in any build.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr bool EVERY_RANGE = false;
#else
// The skipped ranges hold 2 and 64 numbers, powers of two whose products merely shift the
// exponent. Those with 7 and 40 numbers do round and are counted in every build.
constexpr bool EVERY_RANGE = true;
#endif

// The state from which the next draw gives value / 2^24: the multiplier is
// odd, so the step can be undone.
std::uint32_t stateBefore(std::uint32_t value) {
    // An odd number times itself is 1 modulo 8, so the multiplier is its own inverse in the lowest
    // three bits, a good enough first guess.
    std::uint32_t inverse = rt::RANDOM_MULTIPLIER;
    // Each pass doubles the number of correct low bits: 3, 6, 12, 24, then all 32. Unsigned
    // overflow is the intended arithmetic modulo 2^32.
    for (int i = 0; i < 5; ++i) inverse *= 2u - rt::RANDOM_MULTIPLIER * inverse;
    // Undoes the step backwards, taking off the increment before dividing by the multiplier. The
    // mask may come last because the low bits of a product depend on the low bits of its factors
    // alone.
    return ((value - rt::RANDOM_INCREMENT) * inverse) & rt::RANDOM_STATE_MASK;
}

// Needs a live session, from FreshSession or from inside runProgram, because it plants the state
// there before drawing.
int drawWithValue(std::uint32_t value, std::int16_t lo, std::int16_t hi) {
    rt::session().numbers.randomState = stateBefore(value);
    return app::randomInt(lo, hi);
}

struct FreshSession {
    machine::Machine m;
    // Declared after the machine it refers to, so it is built later and destroyed earlier.
    rt::SessionScope scope{m};
};

}  // namespace

TEST(RandomInt, CountsOverEveryRandomValue) {
    struct Range {
        std::int16_t lo, hi;
    };
    const Range ranges[] = {{0, 1}, {1, 7}, {0, 63}, {0, 39}};
    for (const Range& range : ranges) {
        if (!EVERY_RANGE && (range.hi == 1 || range.hi == 63)) continue;
        FreshSession s;
        // The full period draws every value exactly once.
        std::vector<std::uint32_t> counts(range.hi - range.lo + 1);
        // One above the largest value, so the first 7 found replaces it.
        std::uint32_t firstSeven = SPAN;
        std::uint32_t halvesWrong = 0;
        for (std::uint32_t i = 0; i < SPAN; ++i) {
            const int result = app::randomInt(range.lo, range.hi);
            // Must come before the count, since a result outside the range would index past the
            // vector. FAIL leaves the whole test at once.
            if (result < range.lo || result > range.hi) FAIL() << result << " outside the range";
            ++counts[result - range.lo];
            // The state left behind by a draw is the value that draw used.
            const std::uint32_t value = rt::session().numbers.randomState;
            if (range.hi == 1 && result != (value < SPAN / 2 ? 0 : 1)) ++halvesWrong;
            if (range.hi == 7 && result == 7 && value < firstSeven) firstSeven = value;
        }
        SCOPED_TRACE(testing::Message() << range.lo << ".." << range.hi);
        EXPECT_EQ(halvesWrong, 0u);
        switch (range.hi) {
            case 1: EXPECT_EQ(counts, (std::vector<std::uint32_t>{8388608, 8388608})); break;
            case 7:
                // 2^24 is 7 * 2396745 + 1, and the odd value out falls to the lowest result:
                // values 0 to 2396745 all give 1.
                EXPECT_EQ(counts[0], 2396746u);
                for (int k = 1; k < 7; ++k) EXPECT_EQ(counts[k], 2396745u) << k + 1;
                // 6/7 of 2^24 is 14380470.86, so the next whole value is the first to reach 7.
                EXPECT_EQ(firstSeven, 14380471u);
                break;
            case 63:
                for (std::uint32_t c : counts) EXPECT_EQ(c, 262144u);
                break;
            default:
                // 2^24 / 40 is 419430.4, so a result gets one of the two neighbouring counts.
                for (std::uint32_t c : counts) {
                    EXPECT_GE(c, 419430u);
                    EXPECT_LE(c, 419431u);
                }
        }
    }
}

// With n = 40, 5452595 gives a product exactly halfway between 13 and the single below it, and
// ties to even picks 13. SPAN - 1 lies nearer the single below 40, so it stays at 39. With n = 7,
// 14380470 rounds to the single just below 6, which keeps its result at 6.
TEST(RandomInt, SingleRoundingOfTheProductMatters) {
    FreshSession s;
    struct Case {
        std::uint32_t value;
        std::int16_t lo, hi;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {7549747, 0, 39, 18},  // 17.99999952... rounds up to 18.0
        {5452595, 0, 39, 13},
        {14380471, 1, 7, 7},   {14380470, 1, 7, 6},
        {8388607, 0, 1, 0},    {8388608, 0, 1, 1},
        {SPAN - 1, 0, 63, 63}, {SPAN - 1, 0, 39, 39}, {0, 1, 7, 1},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(drawWithValue(c.value, c.lo, c.hi), c.expected) << c.value;
}

// With n = 1 the product stays below 1 and its floor is 0, so the result is lo whatever was drawn.
// The state check shows that the draws still happened, which keeps later random numbers in step.
TEST(RandomInt, OneValueRangeStillDrawsOnce) {
    FreshSession s;
    const std::int16_t lo = -5;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(app::randomInt(lo, lo), -5);
    EXPECT_EQ(rt::session().numbers.randomState, 9722709u);  // the third value after start
}

TEST(RandomInt, RangesAtTheEdgesOfTheSixteenBitsDrawAsTheCheckedSteps) {
    FreshSession s;
    const std::pair<std::int16_t, std::int16_t> ranges[] = {{0, 32766}, {-32768, -2},   {-32767, -1},   {-1, 32765},
                                                            {1, 32767}, {32766, 32767}, {-16384, 16382}};
    // Both ends, their neighbours and the middle: the top values are where rounding could push a
    // product up to n.
    const std::uint32_t values[] = {0, 1, SPAN / 2, SPAN - 2, SPAN - 1};
    for (const auto& [lo, hi] : ranges) {
        for (std::uint32_t value : values) {
            const float r = static_cast<float>(value) * 0x1p-24f;
            // The count is cut to sixteen bits as in the program. Each range here holds at most
            // 32767 numbers, so nothing wraps yet.
            const float n = static_cast<float>(static_cast<std::int16_t>(hi - lo + 1));
            // For 1..32767 and the top value the product rounds to just under 32767, its floor is
            // 32766, and adding 1 gives 32767, the last number that fits.
            const int checked = rt::roundToInt(rt::floorReal(r * n) + static_cast<float>(lo));
            EXPECT_EQ(drawWithValue(value, lo, hi), checked) << lo << ".." << hi << " at " << value;
        }
    }
}

TEST(RandomInt, ARangeWiderThanSixteenBitsWrapsAndCanFailWithErrorSix) {
    struct Case {
        std::int16_t lo, hi;
        std::uint16_t error;
    };
    const Case cases[] = {
        {32000, -32768, 6},  // n wraps to 769: 32000 + 768 is beyond 32767
        {-30000, 10000, 6},  // n wraps to -25535: far below -32768
        {-32768, 32767, 0},  // n wraps to 0: always lo
        {1, 32767, 0},       // n = 32767: at most 32767
    };
    for (const Case& c : cases) {
        machine::Machine m;
        const auto run = testing_support::runProgram(m, [&] {
            // The largest random value takes the result as far from lo as n allows. It is planted
            // inside the run, where the session exists.
            rt::session().numbers.randomState = stateBefore(SPAN - 1);
            app::randomInt(c.lo, c.hi);
        });
        EXPECT_EQ(run.result.runtimeErrorCode, c.error) << c.lo << ".." << c.hi;
    }
}
