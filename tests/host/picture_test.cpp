// The composed picture: graphics through the palette, text over it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/picture/font.h"
#include "host/picture/palette_index.h"
#include "host/picture/picture.h"
#include "machine/machine.h"
#include "runtime/error_report.h"
#include "runtime/messages.h"
#include "support/sjis.h"

namespace {

// Composes into a new buffer, so a test that changes the machine has to call it again to see the
// effect.
std::vector<std::uint32_t> compose(const machine::Machine& m) {
    std::vector<std::uint32_t> argb(host::PICTURE_WIDTH * host::PICTURE_HEIGHT);
    host::composePicture(m, argb);
    return argb;
}

std::uint32_t at(const std::vector<std::uint32_t>& argb, int x, int y) { return argb[y * host::PICTURE_WIDTH + x]; }

// Bytes go in one at a time, so a two-byte character arrives as lead and trail and the machine
// must join them. The cast keeps bytes from 0x80 up from becoming negative where char is signed.
void write(machine::Machine& m, const std::string& sjis) {
    for (char ch : sjis) m.consoleOutput(static_cast<std::uint8_t>(ch));
}

// The cell's dots as the picture shows them (white on black) match the glyph.
void expectGlyphAt(const std::vector<std::uint32_t>& argb, std::uint16_t code, int column, int line) {
    // Columns are counted in cells 8 pixels wide even for a glyph of 16, which then covers two of
    // them.
    const host::Glyph glyph = host::glyphFor(code);
    int lit = 0;
    for (int y = 0; y < host::GLYPH_HEIGHT; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            // Anything but pure white counts as unlit, so the glyph may also be checked over
            // coloured graphics, as long as those are not white.
            const bool white = at(argb, column * 8 + x, line * 16 + y) == 0xFFFFFFFFu;
            EXPECT_EQ(white, glyph.dot(x, y)) << std::hex << code << " at " << x << "," << y;
            lit += white;
        }
    }
    // A blank glyph over an empty cell would match at each dot, so at least one must be lit.
    EXPECT_GT(lit, 0) << std::hex << code;
}

}  // namespace

TEST(Picture, ShowsTheDisplayedPageThroughThePalette) {
    machine::Machine m;
    m.textScreen.setCursorVisible(false);
    m.textScreen.setGraphicsDisplayed(true);
    m.graphics.setSixteenColourMode(true);
    // Palette levels are red, green and blue from 0 to 15 and are spread to 8 bits by 17: 10
    // becomes 170, or 0xAA, and 7 becomes 0x77.
    m.graphics.setPalette(9, {0, 0, 10});
    m.graphics.setPalette(8, {7, 7, 7});
    m.graphics.setPoint(5, 6, 9);
    m.graphics.setPoint(7, 6, 8);
    // Written straight into page 1 while page 0 is displayed, so the corner must stay black until
    // the pages are switched.
    m.graphics.page(1)[0] = 4;
    std::vector<std::uint32_t> argb = compose(m);
    EXPECT_EQ(at(argb, 5, 6), 0xFF0000AAu);
    EXPECT_EQ(at(argb, 7, 6), 0xFF777777u);
    EXPECT_EQ(at(argb, 0, 0), 0xFF000000u);
    // The second argument is the page displayed; the dot stored in page 1 now shows in colour 4,
    // red.
    m.graphics.setPages(0, 1);
    argb = compose(m);
    EXPECT_EQ(at(argb, 0, 0), 0xFFFF0000u);
    // Graphics off: black whatever the pages hold.
    m.textScreen.setGraphicsDisplayed(false);
    argb = compose(m);
    EXPECT_EQ(at(argb, 0, 0), 0xFF000000u);
}

TEST(Picture, EightColourDisplayShowsCodesAndSeven) {
    machine::MachineConfig config;
    config.paletteSize = machine::PaletteSize::Eight;
    machine::Machine m(config);
    m.textScreen.setCursorVisible(false);
    m.textScreen.setGraphicsDisplayed(true);
    m.graphics.setSixteenColourMode(true);  // not there: stays digital
    // Only the low three bits count with eight colours: 12 & 7 is 4, so this dot has to look like
    // the next one.
    m.graphics.setPoint(1, 1, 12);
    m.graphics.setPoint(2, 1, 4);
    const std::vector<std::uint32_t> argb = compose(m);
    EXPECT_EQ(at(argb, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(at(argb, 1, 1), at(argb, 2, 1));
}

TEST(Picture, TextLiesOverTheGraphics) {
    machine::Machine m;
    m.textScreen.setGraphicsDisplayed(true);
    m.graphics.setSixteenColourMode(true);
    m.graphics.setPalette(2, {0, 15, 0});
    // Fills the whole picture with green, so that any pixel the text leaves uncovered shows it.
    m.graphics.box(0, 0, 639, 399, 2, true);
    m.textScreen.setCursorVisible(false);
    std::string text = "A";  // A, a kanji, half-width kana A
    text += testing_support::sjis("何");
    text += "\xB1";
    write(m, text);
    // The A takes column 0, the kanji columns 1 and 2, and the kana column 3, which is where the
    // glyphs are looked for below.
    const std::vector<std::uint32_t> argb = compose(m);
    expectGlyphAt(argb, 'A', 0, 0);
    const std::string kanji = testing_support::sjis("何");
    // A two-byte character's glyph code is its lead byte in the high half and its trail byte in
    // the low half.
    expectGlyphAt(
        argb,
        static_cast<std::uint16_t>(static_cast<std::uint8_t>(kanji[0]) << 8 | static_cast<std::uint8_t>(kanji[1])), 1,
        0);
    expectGlyphAt(argb, 0xB1, 3, 0);
    // Blank cells let the graphics through.
    EXPECT_EQ(at(argb, 100, 100), 0xFF00FF00u);
}

TEST(Picture, ShowsTheCursorOnlyWhenVisible) {
    machine::Machine m;
    m.textScreen.setCursor(2, 3);
    m.textScreen.setCursorForm({14, 15, true});
    EXPECT_EQ(at(compose(m), 2 * 8 + 3, 3 * 16 + 15), 0xFFFFFFFFu);
    EXPECT_EQ(at(compose(m), 2 * 8 + 3, 3 * 16 + 13), 0xFF000000u);
    m.textScreen.setCursorVisible(false);
    EXPECT_EQ(at(compose(m), 2 * 8 + 3, 3 * 16 + 15), 0xFF000000u);
}

// The run time writes its message table's texts, the module name and hex
// digits: every character of them has a glyph, whatever key the table grows.
// Each pixel its colour's index, whatever the alpha; a colour the palette
// lacks takes the last index, or a new entry until there are 256.
TEST(PaletteIndex, GivesEachPixelItsColoursIndex) {
    constexpr std::uint32_t BLACK = 0xFF000000u, RED = 0xFFFF0000u, BLUE = 0xFF0000FFu;
    // The second pixel is red with an alpha of 0 and must still find the palette's opaque red.
    const std::vector<std::uint32_t> argb = {RED, RED & 0xFFFFFF, BLUE, BLACK, BLUE};
    struct Case {
        const char* name;
        std::size_t paletteSize;
        host::NewColour newColour;
        std::vector<std::uint8_t> indexes;
        std::size_t paletteAfter;
    };
    // Blue is the missing colour. With LastIndex it takes 1, though that entry is red. With Added
    // it becomes entry 2 the first time and is found there the second time. A palette of 256 has
    // no room, since indexes are bytes, so it keeps its size and blue gets 0.
    const Case cases[] = {
        {"last index", 2, host::NewColour::LastIndex, {1, 1, 1, 0, 1}, 2},
        {"added", 2, host::NewColour::Added, {1, 1, 2, 0, 2}, 3},
        {"added to a full palette", 256, host::NewColour::Added, {1, 1, 0, 0, 0}, 256},
    };
    for (const Case& c : cases) {
        // The filler is none of the pixels' colours, so it cannot be matched by accident.
        std::vector<std::uint32_t> palette(c.paletteSize, 0xFF123456u);
        palette[0] = BLACK;
        palette[1] = RED;
        // 99 is in no expected result, so a pixel left unwritten is noticed.
        std::vector<std::uint8_t> out(argb.size(), 99);
        host::indexColours(argb, palette, c.newColour, out);
        EXPECT_EQ(out, c.indexes) << c.name;
        EXPECT_EQ(palette.size(), c.paletteAfter) << c.name;
        if (c.paletteAfter == 3) {
            EXPECT_EQ(palette[2], BLUE);
        }
    }
}

TEST(Font, HasEveryCharacterTheRunTimeCanWrite) {
    int messages = 0;
    // Goes through all 16-bit keys, so new messages are covered without a list here. The counter
    // is an int because a 16-bit one would wrap to 0 and never end the loop.
    for (int key = 0; key <= 0xFFFF; ++key) {
        if (!rt::hasMessage(static_cast<std::uint16_t>(key))) continue;
        ++messages;
        const rt::Text text = rt::messageText(static_cast<std::uint16_t>(key));
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto b = static_cast<std::uint8_t>(text[i]);
            // Control bytes are not drawn as characters here, so they need no glyph.
            if (b < 0x20) continue;
            std::uint16_t code = b;
            // A lead byte takes the next byte with it, and the ++i below keeps that trail from
            // being looked up as a character of its own. A lead at the very end of a text is
            // looked up alone.
            if (machine::isShiftJisLead(b) && i + 1 < text.size()) {
                code = static_cast<std::uint16_t>(b << 8 | static_cast<std::uint8_t>(text[++i]));
            }
            EXPECT_TRUE(host::fontHas(code)) << std::hex << key << " code " << code;
        }
    }
    // Guards against passing on an empty table, where the loop would check nothing.
    EXPECT_GE(messages, 20);
    for (const char* p = rt::MODULE_NAME; *p; ++p) EXPECT_TRUE(host::fontHas(static_cast<std::uint8_t>(*p)));
}

TEST(Font, CoversAsciiAndKana) {
    // Starts after the space, which has no dots to show. The next loop covers the single-byte
    // kana, 0xA1 to 0xDF.
    for (int code = 0x21; code < 0x7F; ++code) EXPECT_TRUE(host::fontHas(static_cast<std::uint16_t>(code)));
    for (int code = 0xA1; code < 0xE0; ++code) EXPECT_TRUE(host::fontHas(static_cast<std::uint16_t>(code)));
    // The code just below the first two-byte character must be reported as absent.
    EXPECT_FALSE(host::fontHas(0x8140 - 1));
    // Two-byte characters are twice as wide as single-byte ones, which is why they take two text
    // columns.
    EXPECT_EQ(host::glyphFor(0x889F).width, 16);
    EXPECT_EQ(host::glyphFor('A').width, 8);
}
