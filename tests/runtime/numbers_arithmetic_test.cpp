// Checked single and double arithmetic, rounding to integers and floor.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "compat/bit_cast.h"
#include "machine/machine.h"
#include "runtime/numbers.h"
#include "runtime/startup.h"
#include "support/program.h"

using testing_support::runProgram;

namespace {

// The run-time error a piece of program ends with (0: it ended in order).
std::uint16_t errorOf(std::function<void()> body) {
    // Each body gets a machine of its own, so an error that ends one program cannot affect the
    // next expectation. The body's own results are dropped.
    machine::Machine m;
    return runProgram(m, std::move(body)).result.runtimeErrorCode;
}

// Compares the bits because == takes -0.0 for 0.0: the single -0.0f has the bits 0x80000000 and
// fails here.
bool isPositiveZero(float x) { return compat::bitCast<std::uint32_t>(x) == 0; }
bool isPositiveZero(double x) { return compat::bitCast<std::uint64_t>(x) == 0; }

// 1000 times 2^-149 is about 1.4e-42, below FLT_MIN (about 1.2e-38) but not zero.
const float SUBNORMAL = std::numeric_limits<float>::denorm_min() * 1000;

}  // namespace

// The range is that of 16 bits, tested after rounding: -32768.5 ties to the even -32768 and
// passes, while 32767.5 would tie to 32768 and is refused in the next test.
TEST(RoundToInt, TiesGoToEvenAndTheRangeTestFollowsTheRounding) {
    struct Case {
        float x;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {2.5f, 2},          {3.5f, 4},         {-2.5f, -2},      {0.5f, 0},     {-0.5f, 0},
        {1.5f, 2},          {0.49999997f, 0},  {-0.49999997f, 0}, {0.50000006f, 1}, {32767.49f, 32767},
        {-32768.5f, -32768}, {-32767.5f, -32768}, {32766.5f, 32766}, {-0.0f, 0},     {SUBNORMAL, 0},
        {12.0f, 12},        {-1.0e-30f, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(rt::roundToInt(c.x), c.expected) << c.x;
        EXPECT_EQ(rt::roundToInt(static_cast<double>(c.x)), c.expected) << c.x;
    }
    // Singles near 32767 are 2^-9 apart, so this value would become 32767.5 as a single and then
    // fail. It passes only if the double is rounded directly.
    EXPECT_EQ(rt::roundToInt(32767.4999999), 32767);
    EXPECT_EQ(rt::roundToInt(-32768.5), -32768);
}

TEST(RoundToInt, OutOfRangeIsErrorSix) {
    // Also the edges of a 32-bit conversion, and values whose low 16 bits
    // alone would pass.
    const float floats[] = {32767.5f,      -32769.0f,      -32768.51f,    1e10f,    -3e38f,    INFINITY, NAN,
                            2147483520.0f, -2147483648.0f, 4294967296.0f, 65535.0f, -65536.0f, 98303.0f};
    // 65535 and 98303 have the low 16 bits 0xFFFF and 0x7FFF, which would read as -1 and 32767 if
    // simply cut off. NaN compares false with both limits, so it needs a test that refuses it.
    for (float x : floats) EXPECT_EQ(errorOf([x] { rt::roundToInt(x); }), 6) << x;
    const double doubles[] = {32767.5, -32768.500001, 1e300, INFINITY, NAN};
    for (double x : doubles) EXPECT_EQ(errorOf([x] { rt::roundToInt(x); }), 6) << x;
}

TEST(RoundToLong, TiesToEvenAndItsOwnRange) {
    EXPECT_EQ(rt::roundToLong(45296.5f), 45296);
    EXPECT_EQ(rt::roundToLong(45297.5f), 45298);
    EXPECT_EQ(rt::roundToLong(-2147483648.0f), INT32_MIN);
    EXPECT_EQ(rt::roundToLong(2147483647.49), INT32_MAX);
    EXPECT_EQ(rt::roundToLong(-2147483648.5), INT32_MIN);
    EXPECT_EQ(rt::roundToLong(2147483520.0f), 2147483520);  // the largest single below 2^31
    EXPECT_EQ(errorOf([] { rt::roundToLong(2147483648.0f); }), 6);
    // The tie goes to the even 2147483648, one above INT32_MAX, so the error depends on rounding
    // before the range test.
    EXPECT_EQ(errorOf([] { rt::roundToLong(2147483647.5); }), 6);
    EXPECT_EQ(errorOf([] { rt::roundToLong(-2147483649.0); }), 6);
    EXPECT_EQ(errorOf([] { rt::roundToLong(NAN); }), 6);
}

// Negative fractions must go down, not towards zero: -0.3 gives -1. From 2^23 up singles have no
// fraction, and 1e20 must come back unchanged although no 64-bit integer can hold it.
TEST(FloorReal, GreatestWholeNumberNotAbove) {
    struct Case {
        float x;
        float expected;
    };
    // clang-format off
    const Case cases[] = {
        {0.95f, 0.0f},       {1.0f, 1.0f},    {-0.3f, -1.0f},     {-1.0f, -1.0f},
        {0.99999994f, 0.0f}, {-0.0f, 0.0f},   {-1.5f, -2.0f},     {8388607.5f, 8388607.0f},
        {-8388607.5f, -8388608.0f}, {1e20f, 1e20f}, {-1e20f, -1e20f}, {-SUBNORMAL, 0.0f},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(rt::floorReal(c.x), c.expected) << c.x;
    EXPECT_TRUE(isPositiveZero(rt::floorReal(-0.0f)));
    EXPECT_TRUE(isPositiveZero(rt::floorReal(-SUBNORMAL)));  // counts as zero, not as below it
}

// The unchecked forms give what the checked ones give wherever their callers
// may use them, bit for bit.
TEST(FloorReal, UncheckedFormsAgreeWithinTheirDomain) {
    const float floors[] = {0.0f, 0x1p-24f, 0.05f, 0.95f, 0.99999994f, 1.0f, 1.05f, 39.0f, 39.999996f, 8388607.5f};
    for (float x : floors) {
        EXPECT_EQ(compat::bitCast<std::uint32_t>(rt::floorNonNegative(x)),
                  compat::bitCast<std::uint32_t>(rt::floorReal(x)))
            << x;
    }
    const float roundings[] = {2.5f,      3.5f,      -2.5f, -0.5f,  0.49999997f, 0.50000006f, -0.0f,
                               32767.49f, -32768.5f, -5.5f, 643.5f, 6.4999995f,  SUBNORMAL};
    for (float x : roundings) EXPECT_EQ(rt::roundToIntInRange(x), rt::roundToInt(x)) << x;
}

TEST(SingleArithmetic, RoundsToNearestEven) {
    // The growth threshold of the crawler step: r + 0.05 reaches 1 from
    // 15938355 / 2^24 up.
    const float reaches = rt::addSingle(15938355.0f / 16777216.0f, 0.05f);
    // In units of 2^-24 the single 0.05f is 838860.8125. Added to 15938355 it gives 16777215.8125,
    // which rounds to 16777216, that is 1; added to 15938354 it gives 16777214.8125, which rounds
    // to 16777215, the last single below 1. Floor turns this one unit into 1 or 0.
    const float stays = rt::addSingle(15938354.0f / 16777216.0f, 0.05f);
    EXPECT_EQ(reaches, 1.0f);
    EXPECT_EQ(rt::floorReal(reaches), 1.0f);
    EXPECT_EQ(stays, 0.99999994f);
    EXPECT_EQ(rt::floorReal(stays), 0.0f);

    EXPECT_EQ(rt::addSingle(1.0f, 0x1p-24f), 1.0f);                        // tie to even: down
    EXPECT_EQ(rt::addSingle(1.0f + 0x1p-23f, 0x1p-24f), 1.0f + 0x1p-22f);  // tie to even: up
    // The exact product is 18 - 2^-21. Singles between 16 and 32 are 2^-19 apart, so it rounds to
    // 18.
    EXPECT_EQ(rt::multiplySingle(7549747.0f / 16777216.0f, 40.0f), 18.0f);
    EXPECT_EQ(rt::subtractSingle(0.3f, 0.1f), 0.3f - 0.1f);
    EXPECT_EQ(rt::divideSingle(1.0f, 3.0f), 1.0f / 3.0f);
    EXPECT_EQ(rt::divideDouble(1.0, 3.0), 1.0 / 3.0);
}

TEST(SingleArithmetic, UnderflowGivesPositiveZeroAndTinyOperandsCountAsZero) {
    EXPECT_TRUE(isPositiveZero(rt::multiplySingle(1e-30f, 1e-30f)));
    EXPECT_TRUE(isPositiveZero(rt::multiplySingle(-1e-30f, 1e-30f)));
    EXPECT_TRUE(isPositiveZero(rt::multiplySingle(FLT_MIN, 0.5f)));  // would be subnormal
    EXPECT_TRUE(isPositiveZero(rt::divideSingle(FLT_MIN, 3.0f)));
    // Both operands are normal but the difference, -0.5 * FLT_MIN, is not, so the result has to be
    // flushed as well, and its minus sign dropped.
    EXPECT_TRUE(isPositiveZero(rt::subtractSingle(FLT_MIN, FLT_MIN * 1.5f)));
    EXPECT_TRUE(isPositiveZero(rt::addSingle(-0.0f, -0.0f)));
    EXPECT_TRUE(isPositiveZero(rt::multiplySingle(-2.0f, 0.0f)));
    EXPECT_EQ(rt::multiplySingle(FLT_MIN, 1.0f), FLT_MIN);  // the smallest normal stays
    EXPECT_EQ(rt::addSingle(FLT_MIN, SUBNORMAL), FLT_MIN);
    // The exact product, about 1.4e-12, is an ordinary single, so zero can only come from treating
    // the operand as zero.
    EXPECT_TRUE(isPositiveZero(rt::multiplySingle(SUBNORMAL, 1e30f)));
    EXPECT_TRUE(isPositiveZero(rt::divideDouble(DBL_MIN, 4.0)));
    EXPECT_TRUE(isPositiveZero(rt::narrowToSingle(1e-40)));
    EXPECT_TRUE(isPositiveZero(rt::narrowToSingle(-1e-300)));
    // The value is 2^-126 - 2^-150, halfway between the largest subnormal and FLT_MIN, and the tie
    // goes to the even FLT_MIN. Flushing to zero must therefore come after rounding; comparing the
    // double with FLT_MIN first would give 0.
    EXPECT_EQ(rt::narrowToSingle(0x1.fffffep-127), FLT_MIN);  // rounds up to the smallest normal
}

TEST(SingleArithmetic, OverflowIsErrorSixAndZeroDivisorIsErrorEleven) {
    EXPECT_EQ(errorOf([] { rt::addSingle(FLT_MAX, FLT_MAX); }), 6);
    EXPECT_EQ(errorOf([] { rt::subtractSingle(-FLT_MAX, FLT_MAX); }), 6);
    EXPECT_EQ(errorOf([] { rt::multiplySingle(1e20f, 1e20f); }), 6);
    EXPECT_EQ(errorOf([] { rt::divideSingle(1e30f, 1e-30f); }), 6);
    EXPECT_EQ(errorOf([] { rt::divideSingle(1.0f, 0.0f); }), 11);
    // A zero divisor of either sign takes precedence: 0 / -0 reports 11, not an invalid result.
    EXPECT_EQ(errorOf([] { rt::divideSingle(0.0f, -0.0f); }), 11);
    EXPECT_EQ(errorOf([] { rt::divideSingle(1.0f, SUBNORMAL); }), 11);
    EXPECT_EQ(errorOf([] { rt::divideDouble(1.0, 0.0); }), 11);
    EXPECT_EQ(errorOf([] { rt::divideDouble(1e300, 1e-300); }), 6);
    EXPECT_EQ(errorOf([] { rt::narrowToSingle(1e39); }), 6);
    EXPECT_EQ(errorOf([] { rt::narrowToSingle(-0x1.ffffffp127); }), 6);  // the tie rounds to 2^128
    EXPECT_EQ(errorOf([] { rt::narrowToSingle(NAN); }), 6);
    EXPECT_EQ(rt::narrowToSingle(0x1.fffffefffffffp127), FLT_MAX);  // just below the tie
    EXPECT_EQ(rt::addSingle(FLT_MAX, 1e30f), FLT_MAX);              // absorbed, not an overflow
}

TEST(SingleArithmetic, ErrorReportPointsAtTheCaller) {
    machine::Machine m;
    // Must name the line of the lambda, so nothing, not even a comment, may come between these two
    // lines.
    const int line = __LINE__ + 1;
    const auto run = runProgram(m, [] { rt::divideSingle(1.0f, 0.0f); });
    EXPECT_EQ(run.result.runtimeErrorCode, 11);
    const rt::CodeLocation here{rt::segmentOfFile(__FILE__), static_cast<std::uint16_t>(line)};
    EXPECT_NE(run.console.find(rt::errorReport(11, here)), std::string::npos);
}
