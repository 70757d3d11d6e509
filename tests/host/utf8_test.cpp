// The one UTF-8 decoder every text input goes through.
#include <gtest/gtest.h>

#include <string_view>

#include "host/io/encoding.h"
#include "host/io/utf8.h"

namespace {

using Status = host::Utf8Character::Status;

// Each row decodes only the character at the front of its bytes, so "A!" gives 'A' with length 1
// and the rest is left for the next call.
TEST(Utf8, DecodesStrictly) {
    struct Case {
        const char* name;
        std::string_view bytes;
        Status status;
        char32_t code;
        // How far the caller moves on. A malformed sequence still has a length, so a loop over bad
        // input makes progress, while 0 means that more bytes must come first. F4 90 80 counts as
        // cut off although no fourth byte could make it valid: the range is judged only once all
        // four are there.
        std::size_t length;
    };
    // clang-format off
    const Case cases[] = {
        {"ASCII",                   "A!",                 Status::Whole,      U'A',      1},
        {"two bytes",               "\xC2\xA5",           Status::Whole,      U'\u00A5', 2},
        {"three bytes",             "\xE3\x81\x82z",      Status::Whole,      U'\u3042', 3},
        {"four bytes",              "\xF0\x9F\x98\x80",   Status::Whole,      U'\U0001F600', 4},
        {"the last character",      "\xF4\x8F\xBF\xBF",   Status::Whole,      U'\U0010FFFF', 4},
        {"cut off",                 "\xE3\x81",           Status::Incomplete, 0, 0},
        {"cut off before a value",  "\xF4\x90\x80",       Status::Incomplete, 0, 0},
        {"stray continuation",      "\x80z",              Status::Malformed,  0, 1},
        {"overlong lead",           "\xC0\xAF",           Status::Malformed,  0, 1},
        {"past F4",                 "\xF5\x80\x80\x80",   Status::Malformed,  0, 1},
        {"broken by ASCII",         "\xE3\x81q",          Status::Malformed,  0, 2},
        {"broken at once",          "\xE3q",              Status::Malformed,  0, 1},
        {"overlong three bytes",    "\xE0\x81\x81",       Status::Malformed,  0, 3},
        {"surrogate",               "\xED\xA0\x80",       Status::Malformed,  0, 3},
        {"past U+10FFFF",           "\xF4\x90\x80\x80",   Status::Malformed,  0, 4},
    };
    // clang-format on
    for (const Case& c : cases) {
        const host::Utf8Character got = host::decodeUtf8(c.bytes);
        EXPECT_EQ(got.status, c.status) << c.name;
        EXPECT_EQ(got.length, c.length) << c.name;
        // The code means something only for a whole character.
        if (c.status == Status::Whole) {
            EXPECT_EQ(got.code, c.code) << c.name;
        }
    }
}

// A conversion from UTF-8 skips a malformed sequence by the same rule, and
// keeps a character cut off at the end for the next call.
TEST(Utf8, ConversionSkipsWhatTheDecoderDropsAndWaitsForTheRest) {
    host::Converter toShiftJis(host::shiftJisCodesetName(), "UTF-8");
    ASSERT_TRUE(toShiftJis.valid());
    // One "?" stands for each malformed sequence, not for each byte: E3 81 broken by q gives one,
    // the three bytes of the surrogate give one, and q itself is kept.
    EXPECT_EQ(toShiftJis.convert("A\xE3\x81q\xED\xA0\x80z", "?"), "A?q?z");
    EXPECT_EQ(toShiftJis.convert("B\xE3\x81", "?"), "B");
    EXPECT_EQ(toShiftJis.pending, "\xE3\x81");
    // The 82 completes the E3 81 held since the last call, and あ comes out as its two Shift-JIS
    // bytes.
    EXPECT_EQ(toShiftJis.convert("\x82", "?"), "\x82\xA0");
}

}  // namespace
