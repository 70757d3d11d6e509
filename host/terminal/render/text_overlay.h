#pragma once
// What the text screen puts over a terminal picture drawn with characters:
// a cell's text in place of its dots, and the text cursor.

#include <cstdint>
#include <vector>

namespace host {

// Text shown in a cell of the picture area instead of its dots.
struct OverlayCell {
    char utf8[5] = {};     // empty: the dots show
    bool covered = false;  // the right half of a wide character on the left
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
};

}  // namespace host
