// The braille picture and where it goes in the terminal.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/picture/picture.h"
#include "host/terminal/render/braille.h"
#include "host/terminal/render/terminal_colour.h"
#include "host/terminal/render/terminal_layout.h"

namespace {

// Tests how the picture becomes braille text: where it sits in the terminal, which dots and
// colours its cells get, and how overlay text covers them. Rendered output is played into Screen,
// a small terminal model, and the tests then read its cells instead of comparing escape sequences.
// The same model shows that BrailleEncoder's successive partial frames add up to what
// renderBraille draws in one go. For that, one encoder has to stay paired with one Screen, since
// each frame builds on what the earlier ones left there. The last test does compare bytes, to keep
// frames small.
constexpr std::size_t PIXELS = static_cast<std::size_t>(host::PICTURE_WIDTH) * host::PICTURE_HEIGHT;

// What a terminal shows after the frames played so far: one code point and
// one SGR foreground per cell (a wide character's right half holds 0).
// Knows only what the renderer writes; the cursor and the colour carry over
// from one frame to the next, as in a terminal.
struct Screen {
    int columns, rows;
    std::vector<char32_t> text;
    std::vector<std::string> colour;
    int row = 0, column = 0;
    // The colour parameters now in force, kept as raw text such as "38;5;196"; put() copies them
    // into each cell it writes.
    std::string sgr;

    Screen(int c, int r) : columns(c), rows(r), text(c * r, U' '), colour(c * r) {}
    char32_t at(int column, int row) const { return text[row * columns + column]; }
    const std::string& colourAt(int column, int row) const { return colour[row * columns + column]; }
    // A cell's look: blanks have no colour to see.
    std::string look(int i) const {
        // A right half gives a one-character string holding NUL and a blank gives a space, so the
        // two still differ. Colour is left out for both, because a partial frame may leave another
        // colour behind an empty cell than a whole frame does.
        return text[i] == U' ' || text[i] == 0 ? std::string(1, static_cast<char>(text[i]))
                                               : std::to_string(text[i]) + "/" + colour[i];
    }

    void put(char32_t cp) {
        // Braille lies at U+2800 to U+28FF, below this range, so dot cells count as one column.
        const bool wide = cp >= 0x3000 && cp < 0xFFFF;
        // Text outside the screen is dropped without wrapping or moving the cursor, so a misplaced
        // cell shows up as a missing one.
        if (row < 0 || row >= rows || column < 0 || column >= columns) return;
        const int i = row * columns + column;
        // Over half a wide character the other half goes too.
        if (text[i] == 0 && column > 0) text[i - 1] = U' ';
        // A 0 to the right means this cell was the left half of a wide character, whose remaining
        // half must be blanked.
        if (column + 1 < columns && text[i + 1] == 0) text[i + 1] = U' ';
        text[i] = cp;
        colour[i] = sgr;
        if (wide && column + 1 < columns) {
            // The new right half may itself land on the left half of another wide character, which
            // leaves that one's right half at i + 2 to blank.
            if (column + 2 < columns && text[i + 2] == 0) text[i + 2] = U' ';
            text[i + 1] = 0;
        }
        column += wide ? 2 : 1;
    }

    // Reads escape sequences and UTF-8 text in order. Handled are the absolute move (H), the
    // forward move (C) and foreground colours (m); other sequences, such as the ?2026 pair around
    // a frame, are skipped without effect.
    void play(const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == 0x1b && i + 1 < s.size() && s[i + 1] == '[') {
                std::size_t end = i + 2;
                while (end < s.size() && !(s[end] >= 0x40 && s[end] <= 0x7E)) ++end;
                // The parameters lie between the bracket and the final byte, which is the first
                // one from 0x40 to 0x7E.
                const std::string params = s.substr(i + 2, end - i - 2);
                if (s[end] == 'H') {
                    // std::stoi stops at the semicolon, so this reads the row alone. Terminal
                    // positions count from 1: "3;5" gives row 2, column 4.
                    row = std::stoi(params) - 1;
                    column = std::stoi(params.substr(params.find(';') + 1)) - 1;
                } else if (s[end] == 'C') {
                    column += params.empty() ? 1 : std::stoi(params);
                } else if (s[end] == 'm' && params.rfind("38", 0) == 0) {
                    sgr = params;
                } else if (s[end] == 'm' && (params.size() == 2 && (params[0] == '3' || params[0] == '9'))) {
                    sgr = params;
                }
                i = end + 1;
                continue;
            }
            char32_t cp = c;
            std::size_t len = 1;
            if (c >= 0xF0) cp = c & 0x07, len = 4;
            else if (c >= 0xE0) cp = c & 0x0F, len = 3;
            else if (c >= 0xC0) cp = c & 0x1F, len = 2;
            // Each continuation byte adds six bits: E2 A0 81 starts as 2, becomes 0xA0, then
            // 0x2801.
            for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            i += len;
            put(cp);
        }
    }
};

std::vector<std::uint32_t> blackPicture() { return std::vector<std::uint32_t>(PIXELS, 0xFF000000u); }
void setPixel(std::vector<std::uint32_t>& p, int x, int y, std::uint32_t c) {
    p[static_cast<std::size_t>(y) * host::PICTURE_WIDTH + x] = c;
}

TEST(TerminalLayout, KeepsTheShapeAndCentres) {
    struct Case {
        host::TerminalSize size;
        host::Aspect aspect;
        host::CellArea want;
    };
    // Where the pixel size is 0, the wanted areas treat a cell as twice as tall as wide: 24 rows
    // count as 48 units, and 48 * 4 / 3 gives 64 columns, with 8 left free on each side. An odd
    // remainder puts the smaller half first, as 67 spare columns give 33. A one-cell terminal
    // still gets one cell.
    const Case cases[] = {
        {{80, 24, 0, 0}, host::Aspect::FourThree, {8, 0, 64, 24}},
        {{200, 50, 0, 0}, host::Aspect::FourThree, {33, 0, 133, 50}},
        {{80, 60, 0, 0}, host::Aspect::FourThree, {0, 15, 80, 30}},
        {{80, 24, 0, 0}, host::Aspect::Square, {1, 0, 77, 24}},
        // Square cells of 10 x 10 pixels: 4:3 in cells.
        {{100, 100, 1000, 1000}, host::Aspect::FourThree, {0, 12, 100, 75}},
        {{1, 1, 0, 0}, host::Aspect::FourThree, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const host::CellArea a = host::fitPictureInCells(c.size, host::pictureAspect(c.aspect));
        EXPECT_EQ(a.column, c.want.column) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(a.row, c.want.row) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(a.columns, c.want.columns) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(a.rows, c.want.rows) << c.size.columns << "x" << c.size.rows;
    }
}

TEST(Braille, EveryLonePixelLightsItsDotAtEverySize) {
    // At 320 x 100 cells each dot is one pixel; the smaller areas gather several pixels in a dot,
    // and a single lit one must not get lost. The 133-column area has shares of uneven width and
    // starts away from the corner.
    const host::CellArea areas[] = {{0, 0, 16, 5}, {0, 0, 64, 24}, {2, 1, 133, 50}, {0, 0, 320, 100}};
    const std::pair<int, int> points[] = {{0, 0}, {639, 0}, {0, 399}, {639, 399}, {321, 203}, {7, 391}};
    for (const host::CellArea& area : areas) {
        for (const auto& [x, y] : points) {
            auto picture = blackPicture();
            setPixel(picture, x, y, 0xFF00FF00u);
            Screen screen(area.column + area.columns, area.row + area.rows);
            screen.play(host::renderBraille(picture, area, host::ColourDepth::TrueColour, {}));
            // The cell whose share of the picture holds the pixel.
            auto slot = [](int v, int slots, int length) {
                // Finds the last share that starts at or before v, with starts rounded down. For v
                // = 321 and 133 columns, share 66 starts at 317 and share 67 at 322, so the answer
                // is 66.
                int i = 0;
                while (static_cast<long long>(i + 1) * length / slots <= v) ++i;
                return i;
            };
            const int column = slot(x, area.columns, 640), row = slot(y, area.rows, 400);
            const char32_t cp = screen.at(area.column + column, area.row + row);
            ASSERT_GE(cp, U'\u2801') << area.columns << "x" << area.rows << " at " << x << "," << y;
            ASSERT_LE(cp, U'\u28FF');
            // Dot 2 * column starts at the same pixel as its cell, so the difference is 0 or 1.
            // Pixel 321 in 266 dot columns is dot 133, and 133 - 2 * 66 gives the right-hand dot.
            const int dotX = slot(x, area.columns * 2, 640) - column * 2;
            const int dotY = slot(y, area.rows * 4, 400) - row * 4;
            EXPECT_EQ(cp - U'\u2800', host::brailleDotBit(dotX, dotY)) << area.columns << " at " << x << "," << y;
            EXPECT_EQ(screen.colourAt(area.column + column, area.row + row), "38;2;0;255;0");
            int lit = 0;
            // Counts over the whole screen, so a stray dot fails the test, and so does an empty
            // cell written as U+2800 instead of being left blank.
            for (char32_t c : screen.text) lit += c != U' ';
            EXPECT_EQ(lit, 1);
        }
    }
}

TEST(Braille, CellTakesItsDominantColourInEachDepth) {
    // 64 x 25 cells: each cell covers 10 x 16 pixels.
    auto picture = blackPicture();
    for (int i = 0; i < 5; ++i) setPixel(picture, i, 0, 0xFFFF0000u);
    // The blue pixel is outnumbered five to one, so it must light its dot without changing the
    // cell's colour.
    setPixel(picture, 9, 15, 0xFF0000FFu);
    const host::CellArea area{0, 0, 64, 25};
    const std::pair<host::ColourDepth, const char*> cases[] = {
        {host::ColourDepth::TrueColour, "38;2;255;0;0"},
        {host::ColourDepth::Colours256, "38;5;196"},
        {host::ColourDepth::Colours16, "91"},
    };
    for (const auto& [depth, sgr] : cases) {
        Screen screen(64, 25);
        screen.play(host::renderBraille(picture, area, depth, {}));
        EXPECT_EQ(screen.colourAt(0, 0), sgr);
        // A dot covers 5 x 4 pixels here. The red run lies in the top left dot, 0x01, and the blue
        // pixel at (9, 15) in the bottom right one, 0x80.
        EXPECT_EQ(screen.at(0, 0) - U'\u2800', 0x01 | 0x80);
    }
}

TEST(TerminalColour, MachineColoursMapToDistinctNamedColours) {
    struct Case {
        std::uint32_t argb;
        int ansi;
        int xterm;
    };
    // clang-format off
    const Case cases[] = {
        {0xFF0000FFu, 12, 21},  {0xFF00FF00u, 10, 46},  {0xFFFF0000u, 9, 196}, {0xFFFFFFFFu, 15, 231},
        {0xFF0000AAu, 4, 19},   {0xFF00AA00u, 2, 34},   {0xFFAA0000u, 1, 124}, {0xFFAAAAAAu, 7, 248},
        {0xFF777777u, 8, 243},  {0xFFAAAA00u, 3, 142},  {0xFF000000u, 0, 16},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(host::nearestAnsi16(c.argb), c.ansi) << std::hex << c.argb;
        // Expected values come from the colour cube and the grey ramp, not from entries 0 to 15,
        // which terminals often let users redefine. 0xAA is nearest to cube level 3, so pure red
        // gives 16 + 36 * 3 = 124, while the grey 0xAAAAAA is closer to ramp entry 248.
        EXPECT_EQ(host::nearestXterm256(c.argb), c.xterm) << std::hex << c.argb;
    }
}

TEST(Braille, OverlayTextReplacesDotsIncludingWideCharacters) {
    auto picture = blackPicture();
    // Lights the top dots of every cell in the first row, so that a letter found there has really
    // replaced dots.
    for (int x = 0; x < 640; ++x) setPixel(picture, x, 0, 0xFFFFFFFFu);
    const host::CellArea area{0, 0, 10, 4};
    host::TextOverlay overlay;
    overlay.reset(10, 4);
    std::strcpy(overlay.cells[1].utf8, "A");
    std::strcpy(overlay.cells[2].utf8, "\xe3\x83\xa1");  // a full-width katakana
    // The cell under the right half is marked as covered and has no text of its own; neither dots
    // nor a blank may be written there.
    overlay.cells[3].covered = true;
    std::strcpy(overlay.cells[4].utf8, "B");
    Screen screen(10, 4);
    screen.play(host::renderBraille(picture, area, host::ColourDepth::TrueColour, overlay));
    EXPECT_GE(screen.at(0, 0), U'\u2801');
    EXPECT_EQ(screen.at(1, 0), U'A');
    EXPECT_EQ(screen.at(2, 0), U'\u30E1');
    // The wide character fills two cells; the next text follows it.
    EXPECT_EQ(screen.at(3, 0), 0u);
    EXPECT_EQ(screen.at(4, 0), U'B');
    EXPECT_GE(screen.at(5, 0), U'\u2801');
}

// Frame after frame of changes (dots coming and going, colours changing,
// text and wide characters moving over the dots) played on one screen give
// what one whole frame of the last picture gives on a cleared one.
TEST(Braille, FramesOfChangesAddUpToTheWholePictureInEachDepth) {
    for (const host::ColourDepth depth : {host::ColourDepth::TrueColour, host::ColourDepth::Colours16}) {
        const host::CellArea area{2, 1, 40, 12};
        // Larger than the area by two columns on each side and one row above and below, so that
        // writes outside the area are compared too.
        Screen screen(44, 14);
        host::BrailleEncoder encoder;
        auto picture = blackPicture();
        std::uint32_t seed = 7;
        // A fixed seed makes every run draw the same frames. The low eight bits are dropped
        // because they repeat after short periods in this kind of generator.
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
        static constexpr std::uint32_t COLOURS[] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
        for (int frame = 0; frame < 60; ++frame) {
            for (int i = 0; i < 30; ++i) {
                const int x = static_cast<int>(next() % 640), y = static_cast<int>(next() % 400);
                // Runs along a row, so that cells next to each other change.
                for (int k = 0; k < 20 && x + k < 640; ++k) setPixel(picture, x + k, y, COLOURS[next() % 5]);
            }
            host::TextOverlay overlay;
            overlay.reset(area.columns, area.rows);
            // Every third frame has no text, so the dots beneath have to come back where the
            // overlay was.
            if (frame % 3 != 0) {
                // At most 476, so the third cell used, at + 2, stays within the 480 cells.
                const int at = static_cast<int>(next() % (40 * 12 - 3));
                std::strcpy(overlay.cells[at].utf8, "\xe3\x83\xa1");
                overlay.cells[at + 1].covered = true;
                std::strcpy(overlay.cells[at + 2].utf8, frame % 2 ? "A" : " ");
                overlay.cursorShown = frame % 2 == 0;
                overlay.cursorRow = at / 40;
                overlay.cursorColumn = at % 40;
            }
            // The encoder's output goes onto the screen left by the earlier frames, whereas the
            // reference below starts from a blank one each time.
            screen.play(encoder.frame(picture, area, depth, overlay));
            Screen whole(44, 14);
            whole.play(host::renderBraille(picture, area, depth, overlay));
            for (int i = 0; i < 44 * 14; ++i)
                ASSERT_EQ(screen.look(i), whole.look(i))
                    << "frame " << frame << " cell " << i << " depth " << static_cast<int>(depth);
        }
        // The last frame, 59, still had the wide character on screen; taking the overlay away must
        // erase it, not send it again.
        EXPECT_EQ(encoder.frame(picture, area, depth, host::TextOverlay{}).find("\xe3\x83\xa1"), std::string::npos);
    }
}

TEST(Braille, AFrameCarriesOnlyWhatChanged) {
    auto picture = blackPicture();
    setPixel(picture, 100, 100, 0xFFFF0000u);
    const host::CellArea area{0, 0, 160, 60};
    host::BrailleEncoder encoder;
    const std::string first = encoder.frame(picture, area, host::ColourDepth::TrueColour, {});
    EXPECT_LT(first.size(), 60u) << "a cleared screen needs only the lit cell";
    // With no change even the surrounding ?2026 pair is left out.
    EXPECT_EQ(encoder.frame(picture, area, host::ColourDepth::TrueColour, {}), "") << "nothing changed";
    // A neighbour in the same colour: the cell, no colour, no move when the
    // cursor is next to it already.
    setPixel(picture, 104, 100, 0xFFFF0000u);
    const std::string next = encoder.frame(picture, area, host::ColourDepth::TrueColour, {});
    // A cell is 4 pixels wide here, so x = 100 is column 25 and x = 104 is column 26, exactly
    // where writing the first cell left the cursor.
    EXPECT_EQ(next, "\x1b[?2026h\xe2\xa0\x81\x1b[?2026l");
    // Two cells a few apart on one row: a short move forward, not a position.
    setPixel(picture, 140, 100, 0xFFFF0000u);
    setPixel(picture, 160, 100, 0xFFFF0000u);
    const std::string apart = encoder.frame(picture, area, host::ColourDepth::TrueColour, {});
    // Absolute moves and true-colour sequences both contain a semicolon, so its absence rules out
    // both.
    EXPECT_EQ(apart.find(';'), std::string::npos) << "no absolute move, no colour: " << apart;
    // x = 140 and x = 160 are columns 35 and 40. The cursor waits at 27, so it moves 8 forward,
    // writes, stands at 36 and moves 4 more.
    EXPECT_EQ(apart, "\x1b[?2026h\x1b[8C\xe2\xa0\x81\x1b[4C\xe2\xa0\x81\x1b[?2026l");
}

}  // namespace
