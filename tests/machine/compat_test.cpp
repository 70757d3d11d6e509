// The stand-ins for standard library pieces emscripten's libc++ lacks. The
// fallbacks are tested on every build, not only where they are used.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "compat/bit_cast.h"
#include "compat/from_chars.h"
#include "compat/source_location.h"

namespace {

compat::SourceLocationFallback whereCalled(
    compat::SourceLocationFallback where = compat::SourceLocationFallback::current()) {
    return where;
}

TEST(Compat, SourceLocationFallbackNamesTheCallerNotTheCallee) {
    const std::uint_least32_t line = __LINE__ + 1;
    const auto where = whereCalled();
    EXPECT_EQ(where.line(), line);
    EXPECT_NE(std::string(where.file_name()).find("compat_test.cpp"), std::string::npos);
    EXPECT_STRNE(where.function_name(), "");
    // The default-constructed one is empty, as the standard's is.
    EXPECT_EQ(compat::SourceLocationFallback().line(), 0u);
    EXPECT_STREQ(compat::SourceLocationFallback().file_name(), "");
}

TEST(Compat, StdSourceLocationTakesTheCallSiteOnEveryBuild) {
    auto lineOf = [](std::source_location where = std::source_location::current()) { return where.line(); };
    const std::uint_least32_t line = __LINE__ + 1;
    EXPECT_EQ(lineOf(), line);
}

TEST(Compat, BitCastByCopyKeepsEveryBit) {
    EXPECT_EQ(compat::bitCastByCopy<std::uint32_t>(1.0f), 0x3F800000u);
    EXPECT_EQ(compat::bitCastByCopy<std::uint32_t>(-0.0f), 0x80000000u);
    EXPECT_EQ(compat::bitCastByCopy<std::uint64_t>(-2.5), 0xC004000000000000u);
    const float nan = compat::bitCastByCopy<float>(0x7FC00001u);
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(compat::bitCast<std::uint32_t>(nan), 0x7FC00001u);
    EXPECT_EQ(compat::bitCast<double>(compat::bitCast<std::uint64_t>(0.1)), 0.1);
}

struct FromCharsCase {
    std::string text;
    std::size_t used;  // characters read
    std::errc error;
    std::uint64_t bits;  // the value's bits when read, else the untouched value's
};

constexpr std::uint64_t UNTOUCHED = 0x4045000000000000u;  // 42.0

// from_chars's contract at the edges of the double range and of the syntax.
const std::vector<FromCharsCase> FROM_CHARS_CASES = {
    {"1", 1, std::errc{}, 0x3FF0000000000000u},
    {"-2.5x", 4, std::errc{}, 0xC004000000000000u},
    {"0.1", 3, std::errc{}, 0x3FB999999999999Au},
    {".5", 2, std::errc{}, 0x3FE0000000000000u},
    {"5.", 2, std::errc{}, 0x4014000000000000u},
    {"1e3", 3, std::errc{}, 0x408F400000000000u},
    {"1E+3", 4, std::errc{}, 0x408F400000000000u},
    {"1e", 1, std::errc{}, 0x3FF0000000000000u},
    {"1e+", 1, std::errc{}, 0x3FF0000000000000u},
    {"0x10", 1, std::errc{}, 0u},
    {"-0", 2, std::errc{}, 0x8000000000000000u},
    {"00000000000000000000001e0", 25, std::errc{}, 0x3FF0000000000000u},
    // The largest double, the first text that rounds past it, and beyond.
    {"17976931348623157e292", 21, std::errc{}, 0x7FEFFFFFFFFFFFFFu},
    {"17976931348623159e292", 21, std::errc::result_out_of_range, UNTOUCHED},
    {"1e309", 5, std::errc::result_out_of_range, UNTOUCHED},
    // Subnormals are values; what rounds to zero is out of range.
    {"1e-310", 6, std::errc{}, 0x000012688B70E62Bu},
    {"25e-325", 7, std::errc{}, 1u},
    {"247e-326", 8, std::errc::result_out_of_range, UNTOUCHED},
    {"1e-400", 6, std::errc::result_out_of_range, UNTOUCHED},
    {"22250738585072014e-324", 22, std::errc{}, 0x0010000000000000u},
    // What strtod reads and from_chars does not.
    {"", 0, std::errc::invalid_argument, UNTOUCHED},
    {" 1", 0, std::errc::invalid_argument, UNTOUCHED},
    {"+1", 0, std::errc::invalid_argument, UNTOUCHED},
    {".", 0, std::errc::invalid_argument, UNTOUCHED},
    {"-", 0, std::errc::invalid_argument, UNTOUCHED},
    {"e5", 0, std::errc::invalid_argument, UNTOUCHED},
};

void expectFromChars(std::from_chars_result (*parse)(const char*, const char*, double&), const char* name) {
    for (const FromCharsCase& c : FROM_CHARS_CASES) {
        double value = compat::bitCast<double>(UNTOUCHED);
        const char* first = c.text.data();
        const auto [end, error] = parse(first, first + c.text.size(), value);
        EXPECT_EQ(static_cast<std::size_t>(end - first), c.used) << name << " '" << c.text << "'";
        EXPECT_EQ(error, c.error) << name << " '" << c.text << "'";
        EXPECT_EQ(compat::bitCast<std::uint64_t>(value), c.bits) << name << " '" << c.text << "'";
    }
}

TEST(Compat, FromCharsByStrtodKeepsTheContract) { expectFromChars(compat::fromCharsByStrtod, "fallback"); }

TEST(Compat, FromCharsKeepsTheContract) { expectFromChars(compat::fromChars, "chosen"); }

}  // namespace
