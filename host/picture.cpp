/*
 * Composes the whole picture as ARGB pixels in two layers: the graphics through the palette, then
 * text and cursor in white on top. composePicture keeps that order because composeGraphics
 * overwrites the pixels below the text; composeGraphics can also be called alone. Both leave a
 * span smaller than the picture untouched.
 */
#include "host/picture.h"

#include <algorithm>

#include "host/font.h"

namespace host {

namespace {

constexpr std::uint32_t TEXT_ARGB = 0xFFFFFFFFu;
constexpr std::uint32_t BLACK_ARGB = 0xFF000000u;

void drawGlyph(std::span<std::uint32_t> argb, const Glyph& glyph, int left, int top) {
    // Clipped at the bottom and right, so a glyph at the edge does not run on into the next row.
    for (int y = 0; y < GLYPH_HEIGHT && top + y < PICTURE_HEIGHT; ++y) {
        std::uint32_t* row = argb.data() + static_cast<std::ptrdiff_t>(top + y) * PICTURE_WIDTH;
        for (int x = 0; x < glyph.width && left + x < PICTURE_WIDTH; ++x) {
            if (glyph.dot(x, y)) row[left + x] = TEXT_ARGB;
        }
    }
}

// The text screen over the graphics: blanks let the graphics show through.
void drawText(const machine::Display& d, std::span<std::uint32_t> argb) {
    const int lines = d.lineCount();
    const int pitch = PICTURE_HEIGHT / lines;  // 16 dots a line, 20 with 20 lines
    for (int line = 0; line < lines; ++line) {
        for (int column = 0; column < machine::TEXT_COLUMNS; ++column) {
            const machine::TextCell& cell = d.cell(column, line);
            // Half 2 is skipped because the half-1 cell holds both bytes and draws 16 dots, two
            // cells wide.
            if (cell.half == 2 || (cell.half == 0 && cell.byte == 0x20)) continue;
            // The lead byte goes high: byte 0x82 with pair 0xA0 gives 0x82A0, which glyphFor takes
            // as a wide code.
            const std::uint16_t code =
                cell.half == 1 ? static_cast<std::uint16_t>(cell.byte << 8 | cell.pair) : cell.byte;
            drawGlyph(argb, glyphFor(code), column * 8, line * pitch);
        }
    }
    if (d.cursorVisible()) {
        const machine::CursorForm& form = d.cursorForm();
        const int left = d.cursorColumn() * 8;
        // Held to row 15, so the cursor is no taller than a glyph even at a pitch of 20.
        const int last = std::min<int>(form.lastRow, GLYPH_HEIGHT - 1);
        for (int y = form.firstRow; y <= last; ++y) {
            std::uint32_t* row = argb.data() + static_cast<std::ptrdiff_t>(d.cursorLine() * pitch + y) * PICTURE_WIDTH;
            std::fill(row + left, row + left + 8, TEXT_ARGB);
        }
    }
}

}  // namespace

std::uint32_t paletteArgb(const machine::PaletteEntry& e) {
    // Spreads 4 bits over 8: 15 * 17 = 255 and 8 * 17 = 136. Higher bits of the level are dropped.
    auto level = [](std::uint8_t v) -> std::uint32_t { return (v & 15) * 17u; };
    return 0xFF000000u | level(e.red) << 16 | level(e.green) << 8 | level(e.blue);
}

void composePicture(const machine::Machine& m, std::span<std::uint32_t> argb) {
    if (argb.size() < static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT) return;
    composeGraphics(m, argb);
    drawText(m.display, argb);
}

void composeGraphics(const machine::Machine& m, std::span<std::uint32_t> argb) {
    if (argb.size() < static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT) return;
    const machine::Graphics& g = m.graphics;
    if (m.display.graphicsDisplayed()) {
        std::uint32_t colours[16];
        for (int i = 0; i < 16; ++i) colours[i] = paletteArgb(g.shownColour(i));
        const auto& page = g.page(g.displayedPage());
        for (std::size_t i = 0; i < page.size(); ++i) argb[i] = colours[page[i] & 15];
    } else {
        std::fill(argb.begin(), argb.begin() + PICTURE_WIDTH * PICTURE_HEIGHT, BLACK_ARGB);
    }
}

}  // namespace host
