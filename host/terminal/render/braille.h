#pragma once
// The picture as braille characters: each cell shows 2 x 4 dots. A dot is
// lit when any pixel under it is lit and a cell takes the colour most of
// its lit pixels have, so one-pixel outlines stay visible at any size.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/terminal/render/terminal_colour.h"
#include "host/terminal/render/terminal_layout.h"

namespace host {

// Text shown in a cell of the picture area instead of its dots.
struct OverlayCell {
    char utf8[5] = {};      // empty: the dots show
    bool covered = false;   // the right half of a wide character on the left
};

struct TextOverlay {
    int columns = 0;
    int rows = 0;
    std::vector<OverlayCell> cells;  // columns * rows, row by row
    std::uint32_t colour = 0xFFFFFFFFu;
    // Where the text cursor is, when it is shown: a cell of the area.
    bool cursorShown = false;
    int cursorColumn = 0;
    int cursorRow = 0;

    void reset(int columnCount, int rowCount) {
        columns = columnCount;
        rows = rowCount;
        cells.assign(static_cast<std::size_t>(columnCount) * rowCount, OverlayCell{});
        cursorShown = false;
    }
    bool empty() const;
};

// Bits of the braille pattern for the dot at (x 0..1, y 0..3) of a cell.
std::uint8_t brailleDotBit(int x, int y);

// One frame: escape sequences that draw `argb` (640 x 400, 0xAARRGGBB) into
// `area`, with `overlay` (sized like the area, or empty) on top.
std::string renderBraille(std::span<const std::uint32_t> argb, const CellArea& area, ColourDepth depth,
                          const TextOverlay& overlay);

}  // namespace host
