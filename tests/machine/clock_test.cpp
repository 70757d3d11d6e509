// The system clock's time of day from nanoseconds.
#include <gtest/gtest.h>

#include <cstdint>

#include "machine/clock.h"

TEST(Clock, TimeOfDayFieldsAcrossTheDayAndBeyond) {
    struct Case {
        std::int64_t ns;
        int hours, minutes, seconds, hundredths;
    };
    constexpr std::int64_t HOUR = 3'600'000'000'000;
    // Past 2^32 hundredths and below zero the fields wrap as bytes, as ever.
    // clang-format off
    const Case cases[] = {
        {0, 0, 0, 0, 0},                          {9'999'999, 0, 0, 0, 0},
        {10'000'000, 0, 0, 0, 1},                 {12 * HOUR + 3'800, 12, 0, 0, 0},
        {45'296'990'000'000, 12, 34, 56, 99},     {machine::NS_PER_DAY - 1, 23, 59, 59, 99},
        {machine::NS_PER_DAY, 24, 0, 0, 0},       {42'949'672'950'000'000, 154, 27, 52, 95},
        {42'949'672'960'000'000, 154, 27, 52, 96}, {-1, 0, 0, 0, 0},
        {-10'000'000, 0, 0, 0, 255},              {-machine::NS_PER_DAY + 1, 233, 197, 197, 157},
    };
    // clang-format on
    for (const Case& c : cases) {
        const machine::TimeOfDay t = machine::Clock::fromNs(c.ns);
        EXPECT_EQ(t.hours, c.hours) << c.ns;
        EXPECT_EQ(t.minutes, c.minutes) << c.ns;
        EXPECT_EQ(t.seconds, c.seconds) << c.ns;
        EXPECT_EQ(t.hundredths, c.hundredths) << c.ns;
        // The hundredths read whole are the fields put together, wrapped or not.
        EXPECT_EQ(machine::Clock::hundredthsFromNs(c.ns),
                  ((c.hours * 60 + c.minutes) * 60 + c.seconds) * 100 + c.hundredths)
            << c.ns;
    }
}
