/*
 * Composes a range of picture rows, graphics first and text and cursor over them, as ARGB pixels
 * or as palette indexes. Both formats share the drawing templates: argbInk or indexInk works out
 * beforehand which value stands for each colour. composeRows checks the buffer and clamps the
 * range before a pixel is written, and the helpers under it rely on that. The buffer covers the
 * whole picture even when few rows are drawn, since rows are addressed by their place in the
 * picture.
 */
#include "host/picture/picture.h"

#include <algorithm>

#include "host/picture/font.h"

namespace host {

namespace {

constexpr std::uint32_t TEXT_ARGB = 0xFFFFFFFFu;
constexpr std::uint32_t BLACK_ARGB = 0xFF000000u;

// Picture rows first..end-1 are the ones being drawn.
struct RowRange {
    int first = 0;
    int end = PICTURE_HEIGHT;
    bool holds(int row) const { return row >= first && row < end; }
};

// `text`: the text layer's colour as a pixel holds it.
template <typename Pixel>
void drawGlyph(std::span<Pixel> argb, const Glyph& glyph, int left, int top, RowRange rows, Pixel text) {
    if (top >= rows.end || top + GLYPH_HEIGHT <= rows.first) return;
    for (int y = 0; y < GLYPH_HEIGHT && top + y < PICTURE_HEIGHT; ++y) {
        if (!rows.holds(top + y)) continue;
        Pixel* row = argb.data() + static_cast<std::ptrdiff_t>(top + y) * PICTURE_WIDTH;
        for (int x = 0; x < glyph.width && left + x < PICTURE_WIDTH; ++x) {
            if (glyph.dot(x, y)) row[left + x] = text;
        }
    }
}

// The text screen over the graphics: blanks let the graphics show through.
template <typename Pixel>
void drawText(const machine::TextScreen& d, std::span<Pixel> argb, RowRange rows, Pixel text) {
    const int lines = d.lineCount();
    const int pitch = PICTURE_HEIGHT / lines;  // 16 dots a line, 20 with 20 lines
    for (int line = 0; line < lines; ++line) {
        if (line * pitch >= rows.end || (line + 1) * pitch <= rows.first) continue;
        for (int column = 0; column < machine::TEXT_COLUMNS; ++column) {
            const machine::TextCell& cell = d.cell(column, line);
            // A half-2 cell is covered by the 16-dot glyph of the half-1 cell, which holds both
            // bytes in byte and pair.
            if (cell.half == 2 || (cell.half == 0 && cell.byte == 0x20)) continue;
            const std::uint16_t code =
                cell.half == 1 ? static_cast<std::uint16_t>(cell.byte << 8 | cell.pair) : cell.byte;
            drawGlyph(argb, glyphFor(code), column * machine::TEXT_CELL_WIDTH, line * pitch, rows, text);
        }
    }
    if (d.cursorVisible()) {
        const machine::CursorForm& form = d.cursorForm();
        const int left = d.cursorColumn() * machine::TEXT_CELL_WIDTH;
        // Held to row 15, so the cursor is no taller than a glyph even at a pitch of 20.
        const int last = std::min<int>(form.lastRow, GLYPH_HEIGHT - 1);
        for (int y = form.firstRow; y <= last; ++y) {
            if (!rows.holds(d.cursorLine() * pitch + y)) continue;
            Pixel* row = argb.data() + static_cast<std::ptrdiff_t>(d.cursorLine() * pitch + y) * PICTURE_WIDTH;
            std::fill(row + left, row + left + machine::TEXT_CELL_WIDTH, text);
        }
    }
}

// The pixels the picture is made of: the sixteen graphics colours, the
// text's and a hidden screen's black, as `Pixel`s.
template <typename Pixel>
struct PictureInk {
    std::array<Pixel, 16> graphics;
    Pixel text;
    Pixel black;
};

PictureInk<std::uint32_t> argbInk(const machine::Machine& m) {
    return {shownPalette(m.graphics), TEXT_ARGB, BLACK_ARGB};
}

// Each colour's first index in pictureColours(), as a search of it finds.
PictureInk<std::uint8_t> indexInk(const machine::Machine& m) {
    // Each colour looked up below is in this list, so the search always succeeds, and its 18
    // positions fit a byte.
    const std::vector<std::uint32_t> colours = pictureColours(m);
    auto indexOf = [&](std::uint32_t colour) {
        return static_cast<std::uint8_t>(std::find(colours.begin(), colours.end(), colour) - colours.begin());
    };
    PictureInk<std::uint8_t> ink{};
    // Equal colours share an index: if colours 3 and 7 are the same and none before them matches,
    // both become 3.
    for (std::size_t i = 0; i < ink.graphics.size(); ++i) ink.graphics[i] = indexOf(colours[i]);
    // This is 16 unless a graphics colour is the same white, which is then found first.
    ink.text = indexOf(TEXT_ARGB);
    ink.black = indexOf(BLACK_ARGB);
    return ink;
}

// Writes every pixel of the rows, which wipes out text drawn there before; drawText has to follow
// where text is wanted.
template <typename Pixel>
void composeGraphicsRows(const machine::Machine& m, std::span<Pixel> argb, RowRange rows,
                         const PictureInk<Pixel>& ink) {
    const std::size_t begin = static_cast<std::size_t>(rows.first) * PICTURE_WIDTH;
    const std::size_t end = static_cast<std::size_t>(rows.end) * PICTURE_WIDTH;
    const machine::Graphics& g = m.graphics;
    if (m.textScreen.graphicsDisplayed()) {
        const std::uint8_t* page = g.page(g.displayedPage()).data();
        Pixel* out = argb.data();
        // The mask keeps the index within the sixteen inks whatever the VRAM byte holds.
        for (std::size_t i = begin; i < end; ++i) out[i] = ink.graphics[page[i] & 15];
    } else {
        std::fill(argb.begin() + static_cast<std::ptrdiff_t>(begin), argb.begin() + static_cast<std::ptrdiff_t>(end),
                  ink.black);
    }
}

template <typename Pixel>
void composeRows(const machine::Machine& m, std::span<Pixel> pixels, int firstRow, int endRow,
                 const PictureInk<Pixel>& ink) {
    if (pixels.size() < static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT) return;
    // Bounds outside the picture are cut to it: -5 to 500 becomes 0 to 400. An empty or reversed
    // range draws nothing.
    const RowRange rows{std::clamp(firstRow, 0, PICTURE_HEIGHT), std::clamp(endRow, 0, PICTURE_HEIGHT)};
    if (rows.first >= rows.end) return;
    composeGraphicsRows(m, pixels, rows, ink);
    drawText(m.textScreen, pixels, rows, ink.text);
}

}  // namespace

std::uint32_t paletteArgb(const machine::PaletteEntry& e) {
    // Spreads a 4-bit level over 8 bits: 15 * 17 = 255, 8 * 17 = 136.
    auto level = [](std::uint8_t v) -> std::uint32_t { return (v & 15) * 17u; };
    return 0xFF000000u | level(e.red) << 16 | level(e.green) << 8 | level(e.blue);
}

std::array<std::uint32_t, 16> shownPalette(const machine::Graphics& graphics) {
    std::array<std::uint32_t, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[static_cast<std::size_t>(i)] = paletteArgb(graphics.shownColour(i));
    return colours;
}

// indexInk reads entries 0 to 15 as the graphics colours, so they must stay in front; white is
// entry 16 and black 17.
std::vector<std::uint32_t> pictureColours(const machine::Machine& m) {
    const std::array<std::uint32_t, 16> shown = shownPalette(m.graphics);
    std::vector<std::uint32_t> colours(shown.begin(), shown.end());
    colours.push_back(TEXT_ARGB);
    colours.push_back(BLACK_ARGB);
    return colours;
}

void argbToRgb(std::span<const std::uint32_t> argb, std::span<std::uint8_t> rgb) {
    // Only pixels that fit both spans are converted: 10 bytes of rgb take 3 pixels. Alpha is
    // dropped.
    const std::size_t pixels = std::min(argb.size(), rgb.size() / 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        rgb[i * 3] = static_cast<std::uint8_t>(argb[i] >> 16);
        rgb[i * 3 + 1] = static_cast<std::uint8_t>(argb[i] >> 8);
        rgb[i * 3 + 2] = static_cast<std::uint8_t>(argb[i]);
    }
}

void composePicture(const machine::Machine& m, std::span<std::uint32_t> argb) {
    composePictureRows(m, argb, 0, PICTURE_HEIGHT);
}

void composeGraphics(const machine::Machine& m, std::span<std::uint32_t> argb) {
    // Checked here because this path does not go through composeRows and composeGraphicsRows has
    // no check of its own.
    if (argb.size() < static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT) return;
    composeGraphicsRows(m, argb, RowRange{}, argbInk(m));
}

void composePictureRows(const machine::Machine& m, std::span<std::uint32_t> argb, int firstRow, int endRow) {
    composeRows(m, argb, firstRow, endRow, argbInk(m));
}

void composeIndexRows(const machine::Machine& m, std::span<std::uint8_t> indexes, int firstRow, int endRow) {
    composeRows(m, indexes, firstRow, endRow, indexInk(m));
}

}  // namespace host
