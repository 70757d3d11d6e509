// Sine and cosine against a correctly rounded reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>

#include "compat/bit_cast.h"
#include "machine/machine.h"
#include "runtime/numbers.h"
#include "support/program.h"

namespace {

// The error of `got` in units of the last place of the single nearest the
// exact value.
double ulpError(float got, long double exact) {
    const float nearest = static_cast<float>(exact);
    const float above = std::nextafter(std::fabs(nearest), INFINITY);
    const long double ulp = static_cast<long double>(above) - std::fabs(nearest);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / ulp);
}

struct Sweep {
    double worstUlps = 0;
    float worstAngle = 0;
    std::uint64_t notNearest = 0;
    std::uint64_t angles = 0;

    void check(float x) {
        const float s = rt::sine(x);
        const float c = rt::cosine(x);
        const long double xl = x;
        note(x, s, sinl(xl));
        note(x, c, cosl(xl));
        ++angles;
    }
    void note(float x, float got, long double exact) {
        const double e = ulpError(got, exact);
        if (got != static_cast<float>(exact)) ++notNearest;
        if (e > worstUlps) {
            worstUlps = e;
            worstAngle = x;
        }
    }
};

constexpr std::uint32_t SWEEP_STRIDE = 263;  // about 2.4 million angles of each sign

}  // namespace

TEST(Trig, AccurateToSinglePrecisionOverTheWholeDomain) {
    Sweep sweep;
    // Every single from 2^-11 up to 2^27 in steps of a few ulps, both signs.
    const auto first = compat::bitCast<std::uint32_t>(0x1p-11f);
    const auto last = compat::bitCast<std::uint32_t>(0x1p27f);
    for (std::uint32_t bits = first; bits < last; bits += SWEEP_STRIDE) {
        const float x = compat::bitCast<float>(bits);
        sweep.check(x);
        sweep.check(-x);
    }
    // Angles the crawler step actually meets: headings within a few turns.
    // Below 2^-11 the small-angle rule answers instead (cosine 1.0 there is up
    // to 2 ulps off by design).
    for (int i = -200000; i <= 200000; ++i) {
        const float x = static_cast<float>(i) * 0.0001f;
        if (std::fabs(x) >= 0x1p-11f) sweep.check(x);
    }
    std::cout << "sine/cosine: " << sweep.angles << " angles, worst error " << sweep.worstUlps << " ulp at "
              << sweep.worstAngle << ", " << sweep.notNearest << " results not the nearest single\n";
    RecordProperty("worst_ulps", std::to_string(sweep.worstUlps));
    EXPECT_LE(sweep.worstUlps, 1.0);
}

TEST(Trig, SmallAnglesAndSymmetry) {
    EXPECT_EQ(rt::sine(0.0001f), 0.0001f);
    EXPECT_EQ(rt::cosine(0.0001f), 1.0f);
    const float belowSmall = std::nextafter(0x1p-11f, 0.0f);
    EXPECT_EQ(rt::sine(belowSmall), belowSmall);
    EXPECT_EQ(rt::cosine(-belowSmall), 1.0f);
    EXPECT_NE(rt::sine(0x1p-11f), 0x1p-11f);  // the series starts at 2^-11
    EXPECT_EQ(rt::sine(0.0f), 0.0f);
    EXPECT_EQ(rt::cosine(0.0f), 1.0f);
    const float angles[] = {0.2f, 1.0f, 1.5707964f, 3.1415927f, 100.0f, 12345.678f, 1e7f, 134217720.0f};
    for (float x : angles) {
        EXPECT_EQ(rt::sine(-x), -rt::sine(x)) << x;
        EXPECT_EQ(rt::cosine(-x), rt::cosine(x)) << x;
    }
}

TEST(Trig, AnglesFromTwoToTheTwentySevenAreErrorFive) {
    const float angles[] = {0x1p27f, -0x1p27f, 1e30f, INFINITY, NAN};
    for (float x : angles) {
        for (bool useSine : {true, false}) {
            machine::Machine m;
            const auto run = testing_support::runProgram(m, [&] { useSine ? rt::sine(x) : rt::cosine(x); });
            EXPECT_EQ(run.result.runtimeErrorCode, 5) << x << (useSine ? " sine" : " cosine");
        }
    }
    EXPECT_NO_FATAL_FAILURE(rt::sine(std::nextafter(0x1p27f, 0.0f)));
}

TEST(Trig, AnAnswerDoesNotDependOnTheCallsBeforeIt) {
    const float angles[] = {0.3f, -0.3f, 2.0f, 1e6f, -7.5f, 0.3f, 0.0001f, 2.0f};
    float sines[8];
    float cosines[8];
    for (int i = 0; i < 8; ++i) {
        sines[i] = rt::sine(angles[i]);
        cosines[i] = rt::cosine(angles[i]);
    }
    // The same angles again, interleaved the other way round and backwards.
    for (int i = 7; i >= 0; --i) {
        EXPECT_EQ(rt::cosine(angles[i]), cosines[i]) << angles[i];
        EXPECT_EQ(rt::sine(angles[(i + 3) % 8]), sines[(i + 3) % 8]) << angles[(i + 3) % 8];
        EXPECT_EQ(rt::sine(angles[i]), sines[i]) << angles[i];
    }
    EXPECT_EQ(rt::sine(0.3f), -rt::sine(-0.3f));
}
