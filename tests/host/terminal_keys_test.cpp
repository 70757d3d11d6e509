// The terminal's byte stream read as PC-9801 keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/terminal_keys.h"
#include "machine/scan_codes.h"

namespace {

namespace scan = machine::scan;
using machine::KeyPress;

std::vector<KeyPress> decodeAll(const std::string& bytes) {
    host::TerminalKeyDecoder decoder;
    std::vector<KeyPress> out;
    decoder.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), out);
    decoder.flush(out);
    return out;
}

// Keys written as text: "SCAN[+s][+c][+g]" joined by spaces, scan in hex;
// a byte an input method hands over as "7F:BYTE".
std::string describe(const std::vector<KeyPress>& keys) {
    std::string out;
    char buf[16];
    for (const KeyPress& k : keys) {
        if (!out.empty()) out += ' ';
        std::snprintf(buf, sizeof buf, "%02X", k.scan);
        out += buf;
        if (k.scan == scan::INPUT_METHOD) {
            std::snprintf(buf, sizeof buf, ":%02X", k.character);
            out += buf;
        }
        if (k.shift) out += "+s";
        if (k.ctrl) out += "+c";
        if (k.grph) out += "+g";
    }
    return out;
}

struct Case {
    const char* name;
    std::string bytes;
    const char* keys;
};

TEST(TerminalKeys, SequencesBecomeTheWindowsKeys) {
    const Case cases[] = {
        {"letter", "a", "1D"},
        {"capital", "A", "1D+s"},
        {"digit and symbol", "1!", "01 01+s"},
        {"space, return, tab", " \r\t", "34 1C 0F"},
        {"backspace both ways", "\x7f\x08", "0E 0E"},
        {"ctrl letters", "\x01\x13\x1a", "1D+c 1E+c 29+c"},
        {"ctrl C is a key in raw mode", "\x03", "2B+c"},
        {"ctrl J", "\n", "23+c"},
        {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", "62 63 64 65"},
        {"F1-F4 CSI", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", "62 63 64 65"},
        {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "66 67 68 69 6A 6B"},
        {"F12 is STOP", "\x1b[24~", "60"},
        {"F11 has no key", "\x1b[23~a", "1D"},
        {"Linux console F1, F5", "\x1b[[A\x1b[[E", "62 66"},
        {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", "3A 3D 3C 3B"},
        {"cursor keys SS3", "\x1bOA\x1bOD", "3A 3B"},
        {"home end", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~", "3E 3F 3E 3F 3E 3F 3E 3F"},
        {"insert delete", "\x1b[2~\x1b[3~", "38 39"},
        {"page up down", "\x1b[5~\x1b[6~", "36 37"},
        {"modifiers", "\x1b[1;5A\x1b[1;2P\x1b[3;3~\x1b[15;6~", "3A+c 62+s 39+g 66+s+c"},
        {"shift tab", "\x1b[Z", "0F+s"},
        {"pause", "\x1b[P\x1b[57362u", "60 60"},
        {"alt letter is GRPH", "\x1bx", "2A+g"},
        // Alt with ESC, RETURN, TAB and BS is GRPH with them (the key poll
        // drops those); Alt with a key that sends a sequence keeps its key.
        {"Alt+Esc", "\x1b\x1b", "00+g"},
        {"Alt+Esc, then ESC", "\x1b\x1b\x1b", "00+g 00"},
        {"Alt+Enter, Alt+Tab", "\x1b\r\x1b\t", "1C+g 0F+g"},
        {"Alt+Backspace both ways", "\x1b\x7f\x1b\x08", "0E+g 0E+g"},
        {"Alt before a sequence", "\x1b\x1b[A\x1b\x1bOP\x1b\x1b[5~", "3A+g 62+g 36+g"},
        {"lone ESC at the end", "a\x1b", "1D 00"},
        {"unknown CSI dropped whole", "\x1b[99~\x1b[1;2;3A\x1b[?1;2c\x1b[>5u\x1b[200~b", "2D"},
        {"kitty answer dropped", "\x1b_Gi=31;OK\x1b\\q", "10"},
        {"CSI broken by another", "\x1b[1\x1b[A", "3A"},
        {"yen sign", "\xc2\xa5", "0D"},
        {"full-width A", "\xef\xbc\xa1", "1D+s"},
        // Other characters are keys too: their Shift-JIS bytes, or 〓.
        {"hiragana", "\xe3\x81\x82z", "7F:82 7F:A0 29"},
        {"half-width kana", "\xef\xbd\xb1", "7F:B1"},
        {"NEC circled digit", "\xe2\x91\xa0", "7F:87 7F:40"},
        {"no Shift-JIS form", "\xc3\xa9\xf0\x9f\x98\x80", "7F:81 7F:AC 7F:81 7F:AC"},
        {"C1 control dropped", "\xc2\x85z", "29"},
        {"malformed UTF-8 dropped", "\xc0\xaf\xed\xa0\x80\xff\x80z", "29"},
        {"UTF-8 cut by ASCII", "\xe3\x81q", "10"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(decodeAll(c.bytes)), c.keys) << c.name;
}

TEST(TerminalKeys, SequencesSplitAcrossReadsWaitForTheirRest) {
    const std::string stream = "\x1b[15;2~\x1bOP\xef\xbc\xa1\x1b_Gi=31;OK\x1b\\z\x1b\x1bq\x1b\x1b[A\x1b[A\x1b_x";
    const std::string whole = describe(decodeAll(stream));
    // Alt+_ swallows nothing after it: only "ESC _ G" is an answer.
    ASSERT_EQ(whole, "66+s 62 1D+s 29 00+g 10 3A+g 3A 33+g 2A");
    // Every way of cutting the stream in two gives the same keys.
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        host::TerminalKeyDecoder decoder;
        std::vector<KeyPress> out;
        const auto* p = reinterpret_cast<const std::uint8_t*>(stream.data());
        decoder.feed(std::span(p, cut), out);
        decoder.feed(std::span(p + cut, stream.size() - cut), out);
        decoder.flush(out);
        EXPECT_EQ(describe(out), whole) << "cut at " << cut;
    }
}

TEST(TerminalKeys, FlushEndsAWaitingSequence) {
    // clang-format off
    const std::pair<std::string, const char*> cases[] = {
        {"\x1b", "00"},      // the ESC key
        {"\x1b\x1b", "00+g"},  // Alt+Esc
        {"\x1b\x1b[", ""},   // Alt with a sequence cut off
        {"\x1b[", "1B+g"},   // Alt+[ (no sequence came)
        {"\x1bO", "18+s+g"}, // Alt+O
        {"\x1b_", "33+g"},   // Alt+_
        {"\x1b[1;5", ""},    // cut off
        {"\x1b_Gi=3", ""},   // an answer cut off
        {"\xe3\x81", ""},    // half a character
    };
    // clang-format on
    for (const auto& [bytes, keys] : cases) {
        host::TerminalKeyDecoder decoder;
        std::vector<KeyPress> out;
        decoder.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), out);
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(decoder.pending());
        decoder.flush(out);
        EXPECT_FALSE(decoder.pending());
        EXPECT_EQ(describe(out), keys);
        // What comes next is read from a clean start.
        out.clear();
        decoder.feed(std::span(reinterpret_cast<const std::uint8_t*>("b"), 1), out);
        EXPECT_EQ(describe(out), "2D");
    }
}

}  // namespace
