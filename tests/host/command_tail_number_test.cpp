// From the host's arguments to the crawler count's number: the command tail
// in Shift-JIS, then read by parseNumber.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/io/encoding.h"
#include "machine/machine.h"
#include "runtime/numbers.h"
#include "runtime/startup.h"
#include "support/program.h"

namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// What the program reads from its command tail, run for real.
double numberOfArguments(const std::vector<std::string>& arguments, std::uint16_t* error = nullptr) {
    machine::Machine m;
    m.setCommandTail(host::commandTailFromArguments(arguments));
    double value = -999;
    const auto run = testing_support::runProgram(m, [&] { value = rt::parseNumber(rt::commandTail()); });
    if (error) *error = run.result.runtimeErrorCode;
    return value;
}

}  // namespace

TEST(CommandTail, ArgumentsBecomeShiftJisBytes) {
    struct Case {
        std::vector<std::string> arguments;
        std::string tail;
    };
    // clang-format off
    const Case cases[] = {
        {{"１２"}, "\x82\x50\x82\x51"},        // full-width digits typed in UTF-8
        {{"－１"}, "\x81\x7C\x82\x50"},
        {{"12", "34"}, "12 34"},               // joined with single spaces
        {{}, ""},
        {{"a😀b"}, "a?b"},                     // no Shift-JIS form: one "?"
        {{"\xff" "1"}, "?1"},                  // a byte that is no UTF-8 keeps what follows
        {{"\xe3\x81" "2"}, "?2"},              // a broken sequence too
        {{"7\xe3\x81"}, "7?"},                 // cut off at the very end
        {{"あ"}, "\x82\xA0"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(host::commandTailFromArguments(c.arguments), bytes(c.tail)) << c.tail;
}

TEST(CommandTail, CutTo127BytesWithoutSplittingACharacter) {
    EXPECT_EQ(host::commandTailFromArguments({std::string(200, '9')}).size(), 127u);
    std::string kana;
    for (int i = 0; i < 70; ++i) kana += "あ";  // 140 bytes in Shift-JIS
    const std::vector<std::uint8_t> tail = host::commandTailFromArguments({"1" + kana});
    EXPECT_EQ(tail.size(), 127u);  // "1" and 63 whole characters
    EXPECT_EQ(tail[125], 0x82);
    EXPECT_EQ(tail[126], 0xA0);
    const std::vector<std::uint8_t> even = host::commandTailFromArguments({kana});
    EXPECT_EQ(even.size(), 126u);  // the 64th character would not fit
}

TEST(CommandTail, ReadAsTheCrawlerCountsNumber) {
    struct Case {
        std::vector<std::string> arguments;
        double value;
    };
    // clang-format off
    const Case cases[] = {
        {{"１２"}, 12},  {{"12"}, 12},      {{"  3.5"}, 3.5}, {{"&h1f"}, 31},  {{"1", "2"}, 12},
        {{"－１"}, -1},  {{"１２日"}, 12},  {{"12days"}, 0},  {{}, 0},         {{"ａｂｃ"}, 0},
        {{"&j2121"}, 256}, {{"１，５"}, 1}, {{"1e2"}, 100},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::uint16_t error = 0;
        EXPECT_EQ(numberOfArguments(c.arguments, &error), c.value) << (c.arguments.empty() ? "" : c.arguments[0]);
        EXPECT_EQ(error, 0);
    }
    std::uint16_t error = 0;
    numberOfArguments({"１．５％"}, &error);
    EXPECT_EQ(error, 13);
    numberOfArguments({"&k9500"}, &error);
    EXPECT_EQ(error, 2);
    numberOfArguments({"1e999"}, &error);
    EXPECT_EQ(error, 6);
}
