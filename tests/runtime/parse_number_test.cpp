// Reading a number from the front of a text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "compat/bit_cast.h"
#include "machine/machine.h"
#include "runtime/numbers.h"
#include "runtime/session.h"
#include "support/program.h"
#include "support/sjis.h"

using testing_support::sjis;

namespace {

struct Parsed {
    double value = 0;
    std::uint16_t error = 0;
};

// parseNumber run inside a program, so that an error ends it the real way.
Parsed parse(const std::string& text) {
    machine::Machine m;
    Parsed parsed;
    // An error ends the program inside parseNumber, before the assignment, so value keeps its 0.
    parsed.error =
        testing_support::runProgram(m, [&] { parsed.value = rt::parseNumber(text); }).result.runtimeErrorCode;
    return parsed;
}

// With error left at 0 an entry expects success; where a code is given, the value is a filler that
// is not compared.
struct Case {
    std::string text;
    double value;
    std::uint16_t error = 0;
};

void expectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Parsed p = parse(c.text);
        EXPECT_EQ(p.error, c.error) << '"' << c.text << '"';
        if (c.error == 0) {
            EXPECT_EQ(p.value, c.value) << '"' << c.text << '"';
        }
    }
}

}  // namespace

// "12ABC" stops at the A, but in "12DAYS" the D opens an exponent without digits, and that makes
// the whole result 0, not 12.
TEST(ParseNumber, ExampleTable) {
    // clang-format off
    expectAll({
        {" 12", 12},    {"2.5", 2.5},  {"3.5", 3.5}, {"12ABC", 12}, {"1,5", 1},  {"12DAYS", 0},
        {"- 1 2", -12}, {"&H1F", 31},  {"&h1f", 31}, {"&17", 15},    {"&H", 0},   {"12%", 12},
        {"1.5%", 0, 13}, {"", 0},      {"ABC", 0},
    });
    // clang-format on
}

// Zero digits win over the exponent, so 0E99999 is no overflow, while a 20-digit exponent that no
// 64-bit integer holds must still give error 6. Of the 3 and its 300 zeros, the 3 and 254 zeros
// are read: 3e254.
TEST(ParseNumber, DecimalForms) {
    // clang-format off
    expectAll({
        {"\t\n 7", 7},            // leading blanks
        {"1 2 3\t4\r5\n6", 123456},  // blanks anywhere
        {"+5", 5},        {"-0.25", -0.25}, {".5", 0.5},  {"5.", 5},     {"1.2.3", 1.2},
        {"--1", 0},       {"+", 0},         {".", 0},     {"-", 0},      {"1-2", 1},
        {"5E2", 500},     {"5e2", 500},     {"5D2", 500}, {"5E+2", 500}, {"5E-1", 0.5},
        {"5 E - 1", 0.5}, {"5E", 0},        {"5E+", 0},   {"5EX", 0},    {"E5", 0},
        {"1.5E3X", 1500}, {"2.5E-3", 0.0025}, {"007", 7},   {"0.1", 0.1},
        {"123456789012345", 123456789012345.0},
        {"1E-400", 0},    {"1E308", 1e308}, {"1.7976931348623157E308", 1.7976931348623157e308},
        {"0E99999", 0},   {"0.000001E-999999999999", 0},
        {"1E309", 0, 6},  {"-1E309", 0, 6}, {"1D99999999999999999999", 0, 6},
        {"1,E400", 1},    // the comma ends what is considered
        {"3" + std::string(300, '0'), 3e254},  // only 255 characters are read
        {"0." + std::string(400, '0') + "1", 0},
    });
    // clang-format on
}

TEST(ParseNumber, UnderflowGivesPositiveZeroNeverSubnormal) {
    const char* texts[] = {"1E-310", "-1E-310", "-0", "-0.0E5", "4.9E-324"};
    for (const char* text : texts) {
        const Parsed p = parse(text);
        EXPECT_EQ(p.error, 0) << text;
        // 1E-310 and 4.9E-324 exist as subnormal doubles, so they must be flushed to get zero. The
        // bits are compared because == would accept -0.0.
        EXPECT_EQ(compat::bitCast<std::uint64_t>(p.value), 0u) << text;
    }
}

// Blanks after a sign or digit use up places. In "+", 253 blanks, "7" the 7 is character 255 and
// counts; with one more blank it falls outside and the lone "+" gives 0.
TEST(ParseNumber, OnlyTheFirst255CharactersAfterTheLeadingBlanksCount) {
    const std::string blanks254(254, ' ');
    // clang-format off
    expectAll({
        {blanks254 + "7", 7},
        {"+" + std::string(253, ' ') + "7", 7},
        {"+" + blanks254 + "7", 0},       // the 7 is character 256
        {"1" + std::string(253, ' ') + "2", 12},
        {"1" + std::string(254, ' ') + "2", 1},
        {std::string(300, ' ') + "1" + std::string(253, ' ') + "2", 12},  // leading blanks are not counted
        {blanks254 + "1%", 1},            // the mark is beyond the window
        {std::string(253, ' ') + "1.5%", 0, 13},
    });
    // clang-format on
}

// % holds the value to -32768..32767 and & to 32 bits, and a miss is error 13, not 6. Both also
// refuse a point or exponent as written, even where the value is whole: 5.% and 1E2% fail. In 12X%
// the X has already ended the number, so the mark is not seen.
TEST(ParseNumber, TypeMarks) {
    // clang-format off
    expectAll({
        {"12%", 12},        {"12 %", 12},          {"12&", 12},          {"12#", 12},
        {"12!", 12},        {"1.5#", 1.5},         {"1.5!", 1.5},        {"1E2#", 100},
        {"-32768%", -32768}, {"32767%", 32767},    {"32768%", 0, 13},    {"-32769%", 0, 13},
        {"5.%", 0, 13},     {"1E2%", 0, 13},       {"5E%", 0, 13},       {"1.5&", 0, 13},
        {"2147483647&", 2147483647.0},  {"-2147483648&", -2147483648.0},
        {"2147483648&", 0, 13},         {"1E3&", 0, 13},
        {"%", 0},           {"12,%", 12},          {"12X%", 12},
    });
    // clang-format on
}

// Without a trailing &, 0x8000 to 0xFFFF read as signed 16-bit numbers: 0xFFFF - 65536 = -1, while
// &HFFFF& stays 65535. From 0x10000 up nothing turns negative, and a value beyond 32 bits gives 0
// without an error. Leading zeros do not count towards the size.
TEST(ParseNumber, HexadecimalAndOctalForms) {
    // clang-format off
    expectAll({
        {"&HFFFF", -1},          {"&H8000", -32768},      {"&H7FFF", 32767},    {"&HFFFF&", 65535},
        {"&H10000", 65536},      {"&HFFFFFFFF", 4294967295.0}, {"&H100000000", 0},
        {"&H0000000000FF", 255}, {"&HFFFFFFFFF&", 0},     {"&H1G", 1},          {"&H 1", 0},
        {"&O17", 15},            {"&o17", 15},            {"&O", 0},            {"&O8", 0},
        {"&177777", -1},         {"&200000", 65536},      {"&37777777777", 4294967295.0},
        {"&40000000000", 0},     {"&8", 0},               {"&", 0},             {"&X1", 0},
        {"  &H10", 16},          {"\r&H10", 0},           {"&H1F%", 31},        {"&HFFFF%", -1},
        {"&H10000%", 0, 13},     {"&HFFFF#", -1},         {"&H10!", 16},        {"-&H10", 0},
    });
    // clang-format on
}

// J takes two hex bytes from 21 to 7E, K two decimal pairs from 01 to 94; both give 256 + 94 * row
// + cell, counted from 0. &J3021 has row 0x30 - 0x21 = 15 and cell 0, so 1666, the same as &K1601.
// Bad digits are error 2, where &H and &O give 0.
TEST(ParseNumber, CharacterCodeForms) {
    // clang-format off
    expectAll({
        {"&J2121", 256},      {"&J2122", 257},      {"&J2221", 350},     {"&J7E7E", 256 + 94 * 93 + 93},
        {"&j3021", 256 + 94 * 15}, {"&J2a2B", 256 + 94 * 9 + 10},
        {"&K0101", 256},      {"&K0102", 257},      {"&K9494", 256 + 94 * 93 + 93}, {"&k1601", 256 + 94 * 15},
        {"&J2120", 0, 2},     {"&J7F21", 0, 2},     {"&J2G21", 0, 2},    {"&J21", 0, 2},   {"&J", 0, 2},
        {"&J 2121", 0, 2},    {"&K0001", 0, 2},     {"&K0195", 0, 2},    {"&K0A01", 0, 2}, {"&K01", 0, 2},
        {"&J2121%", 256},
    });
    // clang-format on
}

// The literal "\xB1" "1" is split because a hex escape takes in each hex digit that follows and
// would swallow the 1.
TEST(ParseNumber, FullWidthFormsReadAsAscii) {
    // clang-format off
    expectAll({
        {sjis("１２"), 12},
        {sjis("　－１．５"), -1.5},
        {sjis("＆Ｈ１ｆ"), 31},
        {sjis("１ｅ２"), 100},
        {sjis("１２％"), 12},
        {sjis("１．５％"), 0, 13},
        {sjis("１２＂３"), 12},  // the full-width quotation mark ends the number
        {sjis("１，２"), 1},
        {sjis("１あ２"), 1},     // so does any other double-byte character
        {sjis("１ ２"), 12},
        {sjis("あ１"), 0},
        {std::string("1\x82", 2), 1},  // a lead byte with nothing after it
        {std::string("\xB1" "1"), 0},  // a single-byte katakana is no digit
    });
    // clang-format on
}

TEST(ParseNumber, ErrorReportPointsAtTheCaller) {
    machine::Machine m;
    // The call must stay on the very next line: anything put between, even a comment, shifts it
    // and the expected report is not found.
    const int line = __LINE__ + 1;
    const auto run = testing_support::runProgram(m, [] { rt::parseNumber("1.5%"); });
    EXPECT_EQ(run.result.runtimeErrorCode, 13);
    const rt::CodeLocation here{rt::segmentOfFile(__FILE__), static_cast<std::uint16_t>(line)};
    EXPECT_NE(run.console.find(rt::errorReport(13, here)), std::string::npos);
}

TEST(ParseNumber, RoundTripsEveryDoubleItIsGivenInFull) {
    // Seventeen significant digits name one double, so they must come back as
    // exactly that double; whole numbers of up to 15 digits are exact.
    machine::Machine m;
    rt::SessionScope scope(m);
    // A fixed start makes each run the same. It must not be 0, which the shifts and xors would
    // never leave.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Normal doubles of every exponent, both signs.
        std::uint64_t bits = state & 0xFFEFFFFFFFFFFFFFull;
        // An exponent field of 0 means zero or a subnormal, which parseNumber would turn into +0;
        // setting the lowest bit makes it the smallest normal exponent. The mask above clears that
        // bit, so the field is never 0x7FF (infinity or NaN).
        if ((bits & 0x7FF0000000000000ull) == 0) bits |= 0x0010000000000000ull;
        const double x = compat::bitCast<double>(bits);
        char text[40];
        std::snprintf(text, sizeof text, "%.17G", x);
        if (rt::parseNumber(text) != x) ++mismatches;
        // Below 10^15, and so below 2^53, up to which whole numbers are exact doubles.
        const auto whole = static_cast<std::int64_t>(state % 1000000000000000ull);
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(whole));
        if (rt::parseNumber(text) != static_cast<double>(whole)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}
