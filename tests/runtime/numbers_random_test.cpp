// The random source, its seeding and the clock.
#include <gtest/gtest.h>

#include <cstdint>

#include "machine/machine.h"
#include "runtime/numbers.h"
#include "runtime/session.h"

namespace {

// Both the number of states and the divisor of the values. A state below 2^24 fits a single's
// 24-bit significand and the divisor is a power of two, so n / SPAN is exact and can be compared
// with ==.
constexpr std::uint32_t SPAN = 1u << 24;

// A program-wide state with nothing else running, as the program starts.
struct FreshSession {
    // Must stay above scope, which is built on it: members are built in this order and destroyed
    // in reverse.
    machine::Machine m;
    rt::SessionScope scope{m};
    std::uint32_t& state() { return rt::session().numbers.randomState; }
};

}  // namespace

TEST(RandomValue, FirstValuesAfterStart) {
    FreshSession s;
    EXPECT_EQ(s.state(), rt::RANDOM_START_STATE);
    const std::uint32_t expected[] = {11837123, 8949370, 9722709};
    for (std::uint32_t n : expected) {
        const float r = rt::randomValue();
        EXPECT_EQ(r, static_cast<float>(n) / SPAN);
        EXPECT_EQ(s.state(), n);
    }
    EXPECT_FLOAT_EQ(static_cast<float>(11837123.0 / SPAN), 0.7055475115776062f);
}

TEST(RandomValue, FullPeriodVisitsEveryValueOnceAndNeverReachesOne) {
    FreshSession s;
    // The state first comes back to where it started after exactly 2^24
    // steps, so the cycle passes through every one of the 2^24 states.
    for (std::uint32_t i = 1; i < SPAN; ++i) {
        const float r = rt::randomValue();
        // Written so that NaN fails too. FAIL() leaves the test at the first bad step instead of
        // reporting millions. The loop makes 2^24 - 1 steps; the call after it makes the last one.
        if (!(r >= 0.0f && r < 1.0f)) FAIL() << r << " outside [0, 1)";
        if (r != static_cast<float>(s.state()) / SPAN) FAIL() << r << " is not the state over 2^24";
        if (s.state() == rt::RANDOM_START_STATE) FAIL() << "period of only " << i;
    }
    rt::randomValue();
    EXPECT_EQ(s.state(), rt::RANDOM_START_STATE);  // the sequence starts over
    EXPECT_EQ(rt::randomValue(), 11837123.0f / SPAN);
}

TEST(SeedRandom, ReplacesTheMiddleSixteenBits) {
    struct Case {
        double seed;
        std::uint32_t state;
        std::uint32_t firstValue;
    };
    // The top 32 bits of the double 45296.5 are 0x40E61E10; the xor of their halves becomes bits 8
    // to 23 of the state: 0x5EF600 = 6223360.
    const Case cases[] = {
        {45296.5, 6223360, 16694467},  // hi 0x40E6 ^ mid 0x1E10 = 0x5EF6
        {0.0, 0, 12820163},
    };
    for (const Case& c : cases) {
        // A new session for each case, since seeding keeps the low 8 bits and would carry them
        // over.
        FreshSession s;
        rt::seedRandom(c.seed);
        EXPECT_EQ(s.state(), c.state) << c.seed;
        EXPECT_EQ(rt::randomValue(), static_cast<float>(c.firstValue) / SPAN) << c.seed;
    }
    FreshSession s;
    rt::seedRandom(-0.0);  // only the sign bit: hi 0x8000
    EXPECT_EQ(s.state(), 0x800000u);
}

TEST(SeedRandom, KeepsTheLowEightBits) {
    FreshSession s;
    s.state() = 0xABCDEF;
    rt::seedRandom(45296.5);
    EXPECT_EQ(s.state(), 0x5EF6EFu);
    // So one seed at two moments can start two sequences.
    s.state() = 0x000001;
    rt::seedRandom(45296.5);
    const float first = rt::randomValue();
    s.state() = 0x000002;
    rt::seedRandom(45296.5);
    // The states after seeding are 0x5EF601 and 0x5EF602. In a full cycle each state has its own
    // successor, so the next values must differ.
    EXPECT_NE(rt::randomValue(), first);
}

TEST(ClockSeconds, HundredthsSinceMidnightAsSingle) {
    struct Case {
        int h, m, s, c;
        float expected;
    };
    const Case cases[] = {
        {12, 34, 56, 50, 45296.5f},
        {23, 59, 59, 99, 86399.9921875f},
        {0, 0, 0, 0, 0.0f},
        {0, 0, 0, 1, 0.01f},
        {18, 12, 15, 33, static_cast<float>(6553533) / 100.0f},
    };
    for (const Case& c : cases) {
        machine::Machine m;
        rt::SessionScope scope(m);
        // 60LL carries the sum into 64 bits: a day is 8.64e13 ns. A hundredth is 10,000,000 ns.
        const std::int64_t ofDayNs = ((c.h * 60LL + c.m) * 60 + c.s) * 1'000'000'000LL + c.c * 10'000'000LL;
        m.clock.start(machine::Clock::Source::Emulated, ofDayNs);
        EXPECT_EQ(rt::clockSeconds(), c.expected) << c.h << ":" << c.m << ":" << c.s << "." << c.c;
    }
}

TEST(ClockSeconds, StartsOverAtMidnight) {
    machine::Machine m;
    rt::SessionScope scope(m);
    m.clock.start(machine::Clock::Source::Emulated, machine::NS_PER_DAY - 20'000'000);  // 23:59:59.98
    const float before = rt::clockSeconds();
    // 20 ms use up the day and 10 ms are left, hence 0.01. A difference of two readings is thus
    // negative across midnight.
    m.clock.advance(30'000'000);
    const float after = rt::clockSeconds();
    EXPECT_EQ(before, 86399.98f);
    EXPECT_EQ(after, 0.01f);
    EXPECT_LT(after, before);
}
