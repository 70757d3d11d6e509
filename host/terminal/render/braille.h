#pragma once
// The picture as braille characters: each cell shows 2 x 4 dots. A dot is
// lit when any pixel under it is lit and a cell takes the colour most of
// its lit pixels have, so one-pixel outlines stay visible at any size.
// Frames carry only what changed since the last one: the cells that
// differ, a colour only when it changes, and cursor moves only where they
// are shorter than writing the cells they skip.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/terminal/render/terminal_colour.h"
#include "host/terminal/render/terminal_layout.h"
#include "host/terminal/render/text_overlay.h"

namespace host {

// Bits of the braille pattern for the dot at (x 0..1, y 0..3) of a cell.
std::uint8_t brailleDotBit(int x, int y);

class BrailleEncoder {
public:
    // The escape sequences that bring the terminal from what the last frame
    // left to `argb` (640 x 400, 0xAARRGGBB) drawn into `area`, with
    // `overlay` (sized like the area, or empty) on top and the terminal's
    // cursor where the overlay has its text cursor. Empty when nothing
    // changed. A new area or depth starts from a cleared screen.
    std::string frame(std::span<const std::uint32_t> argb, const CellArea& area, ColourDepth depth,
                      const TextOverlay& overlay);
    // The screen was cleared and the cursor hidden: the next frame starts
    // from blank cells.
    void forget() { known_ = false; }

private:
    struct Cell {
        char text[4] = {' '};
        std::uint8_t size = 1;   // bytes of text
        std::uint8_t width = 1;  // 0: covered by the wide character on its left
        std::uint32_t colour = NO_COLOUR;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    static constexpr std::uint32_t NO_COLOUR = 0xFFFFFFFFu;

    // A new area or depth: everything forgotten, the screen's background set.
    void startArea(std::string& out, const CellArea& area, ColourDepth depth);
    void computeCells(std::span<const std::uint32_t> argb, const TextOverlay& overlay);
    // The overlay's text for the cell at `at`, when it has any say there.
    bool overlayCell(const TextOverlay& overlay, std::size_t at, int column, std::uint32_t textColour);
    // The cells that differ from what is shown; false when none does.
    bool markChanged();
    void writeChangedCells(std::string& out);
    // True when the terminal's cursor had to move, show or hide.
    bool placeTextCursor(std::string& out, const TextOverlay& overlay);
    void moveTo(std::string& out, int row, int column);
    void writeCell(std::string& out, const Cell& cell);
    std::size_t colourLength(std::uint32_t colour) const;

    CellArea area_;
    ColourDepth depth_ = ColourDepth::TrueColour;
    bool known_ = false;
    std::vector<Cell> shown_;  // what the terminal shows, row by row
    std::vector<Cell> next_;
    std::vector<std::uint8_t> changed_;
    // The terminal's state after the last frame.
    bool cursorKnown_ = false;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    bool colourKnown_ = false;
    std::uint32_t colour_ = 0;
    bool cursorShown_ = false;
    mutable std::string scratch_;
};

// One whole frame onto a cleared screen.
std::string renderBraille(std::span<const std::uint32_t> argb, const CellArea& area, ColourDepth depth,
                          const TextOverlay& overlay);

}  // namespace host
