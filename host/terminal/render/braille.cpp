/*
 * Draws the picture as coloured Braille characters in a terminal, sending only what differs from
 * the last frame. Each frame computes its cells into next_, compares them with shown_, writes the
 * changed ones and swaps the two; the text cursor is placed last, because drawing moves it. The
 * encoder also tracks the terminal's cursor position and colour to leave out needless sequences.
 * This holds only if each returned string reaches the terminal whole and in order, since the state
 * is updated as the text is built.
 */
#include "host/terminal/render/braille.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "host/picture/picture.h"
#include "host/terminal/render/escapes.h"

namespace host {

namespace {

constexpr std::uint32_t RGB_MASK = 0x00FFFFFFu;

// Pixel bounds of slot i of n slots over a length; never empty, so a
// terminal with more dots than pixels still shows every pixel somewhere.
std::pair<int, int> span(int i, int n, int length) {
    // Widened so that the product cannot overflow. With 160 slots over 640 pixels, slot 1 covers 4
    // up to but not including 8.
    int from = static_cast<int>(static_cast<long long>(i) * length / n);
    int to = static_cast<int>(static_cast<long long>(i + 1) * length / n);
    from = std::min(from, length - 1);
    // With 800 slots over 640 pixels, slot 0 would be 0 to 0 and is stretched to 0 to 1, sharing
    // pixel 0 with slot 1.
    to = std::clamp(to, from + 1, length);
    return {from, to};
}

// The colours under one cell with their counts; a cell rarely holds more
// than two or three.
struct ColourTally {
    std::array<std::uint32_t, 8> colour{};
    std::array<int, 8> count{};
    int used = 0;

    void add(std::uint32_t c) {
        for (int i = 0; i < used; ++i) {
            if (colour[i] == c) {
                ++count[i];
                return;
            }
        }
        // Once eight colours are held, a further one is not counted, though its pixel still lights
        // the dot.
        if (used < static_cast<int>(colour.size())) {
            colour[used] = c;
            count[used++] = 1;
        }
    }
    std::uint32_t dominant() const {
        int best = 0;
        for (int i = 1; i < used; ++i) {
            // The strict comparison leaves a tie with the colour met first.
            if (count[i] > count[best]) best = i;
        }
        return colour[best];
    }
};

using PixelSpan = std::pair<int, int>;

// Whether any pixel of the block is lit; the lit ones go in the tally.
bool anyLit(std::span<const std::uint32_t> argb, PixelSpan xs, PixelSpan ys, ColourTally& tally) {
    // The scan goes on after the first lit pixel, because the tally needs the count of each
    // colour.
    bool lit = false;
    for (int y = ys.first; y < ys.second; ++y) {
        const std::uint32_t* line = argb.data() + static_cast<std::size_t>(y) * PICTURE_WIDTH;
        for (int x = xs.first; x < xs.second; ++x) {
            if ((line[x] & RGB_MASK) == 0) continue;
            lit = true;
            tally.add(line[x]);
        }
    }
    return lit;
}

}  // namespace

std::uint8_t brailleDotBit(int x, int y) {
    // Indexed by column, then row. Unicode gives the bottom pair of dots the two highest bits, so
    // the order down a column is not a plain shift.
    static constexpr std::uint8_t BITS[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};
    return BITS[x & 1][y & 3];
}

// Returns true when the overlay settles the cell and false when the picture shows through. Cells
// must be visited from left to right, as a covered cell looks at the width already given to its
// left neighbour.
bool BrailleEncoder::overlayCell(const TextOverlay& overlay, std::size_t at, int column, std::uint32_t textColour) {
    Cell& cell = next_[at];
    const OverlayCell& text = overlay.cells[at];
    if (text.covered) {
        // Blank unless a wide character on its left covers it.
        if (column > 0 && next_[at - 1].width == 2) {
            cell.width = 0;
            cell.size = 0;
        }
        return true;
    }
    if (text.utf8[0] != 0 && !(text.utf8[0] == ' ' && text.utf8[1] == 0)) {
        const std::size_t size = std::min<std::size_t>(std::strlen(text.utf8), sizeof cell.text);
        std::memcpy(cell.text, text.utf8, size);
        cell.size = static_cast<std::uint8_t>(size);
        // The column test comes first: in the last column at + 1 would belong to the next row or
        // lie past the end, so a character there counts as narrow.
        const bool wide = column + 1 < area_.columns && overlay.cells[at + 1].covered;
        cell.width = wide ? 2 : 1;
        cell.colour = textColour;
        return true;
    }
    // A lone space hides the picture with a blank cell, while empty text lets it through.
    return text.utf8[0] == ' ';
}

void BrailleEncoder::computeCells(std::span<const std::uint32_t> argb, const TextOverlay& overlay) {
    const CellArea& area = area_;
    // An overlay of another size is ignored as a whole, since one index serves both grids.
    const bool withOverlay = overlay.columns == area.columns && overlay.rows == area.rows && !overlay.cells.empty();
    const std::uint32_t textColour = terminalColour(overlay.colour, depth_);
    const int dotColumns = area.columns * 2;
    const int dotRows = area.rows * 4;
    std::vector<PixelSpan> xs(static_cast<std::size_t>(dotColumns));
    for (int i = 0; i < dotColumns; ++i) xs[static_cast<std::size_t>(i)] = span(i, dotColumns, PICTURE_WIDTH);
    for (int row = 0; row < area.rows; ++row) {
        std::array<PixelSpan, 4> ys;
        for (int dy = 0; dy < 4; ++dy) ys[dy] = span(row * 4 + dy, dotRows, PICTURE_HEIGHT);
        for (int column = 0; column < area.columns; ++column) {
            const std::size_t at = static_cast<std::size_t>(row) * area.columns + column;
            Cell& cell = next_[at];
            // next_ still holds an older frame after the swap, so each cell is reset first.
            cell = Cell{};
            if (withOverlay && overlayCell(overlay, at, column, textColour)) continue;
            std::uint8_t bits = 0;
            ColourTally tally;
            for (int dx = 0; dx < 2; ++dx) {
                for (int dy = 0; dy < 4; ++dy) {
                    if (anyLit(argb, xs[static_cast<std::size_t>(column) * 2 + dx], ys[dy], tally)) {
                        bits |= brailleDotBit(dx, dy);
                    }
                }
            }
            if (bits == 0) continue;
            // U+2800 + bits in UTF-8.
            cell.text[0] = static_cast<char>(0xE2);
            // Bits 0xC1 give the bytes E2 A3 81, which is U+28C1.
            cell.text[1] = static_cast<char>(0xA0 | bits >> 6);
            cell.text[2] = static_cast<char>(0x80 | (bits & 0x3F));
            cell.size = 3;
            cell.colour = terminalColour(tally.dominant(), depth_);
        }
    }
}

std::size_t BrailleEncoder::colourLength(std::uint32_t colour) const {
    // Builds the real sequence in a reused buffer, so the length agrees with what writeCell would
    // append.
    scratch_.clear();
    appendTerminalForeground(scratch_, colour, depth_);
    return scratch_.size();
}

// Expects the cursor to be on this cell already. A cell with NO_COLOUR leaves the terminal's
// colour as it is, so the next coloured cell may need no new sequence.
void BrailleEncoder::writeCell(std::string& out, const Cell& cell) {
    if (cell.colour != NO_COLOUR && (!colourKnown_ || cell.colour != colour_)) {
        appendTerminalForeground(out, cell.colour, depth_);
        colour_ = cell.colour;
        colourKnown_ = true;
    }
    out.append(cell.text, cell.size);
    cursorColumn_ += cell.width;
    // At the area's right edge the terminal may wrap or wait to: only a
    // position from here on is sure.
    if (cursorColumn_ >= area_.column + area_.columns) cursorKnown_ = false;
}

// Picks the cheapest way it knows: nothing when already there, a step right within the row, or
// else an absolute position.
void BrailleEncoder::moveTo(std::string& out, int row, int column) {
    if (cursorKnown_ && row == cursorRow_ && column == cursorColumn_) return;
    if (cursorKnown_ && row == cursorRow_ && column > cursorColumn_) {
        // Writing the cells in between again may be shorter than a move.
        const std::size_t move = escape::cursorForwardLength(column - cursorColumn_);
        std::size_t cost = 0;
        // Copies, so that estimating the cost does not disturb the tracked colour.
        bool colourKnown = colourKnown_;
        std::uint32_t colour = colour_;
        // Cursor columns and rows count from the terminal's origin, and cells from the area's,
        // hence the subtractions.
        const std::size_t first =
            static_cast<std::size_t>(row - area_.row) * area_.columns + (cursorColumn_ - area_.column);
        const std::size_t end = first + static_cast<std::size_t>(column - cursorColumn_);
        for (std::size_t i = first; i < end && cost < move; ++i) {
            const Cell& cell = next_[i];
            if (cell.width != 1) {
                cost = move;  // half a wide character cannot be written again
                break;
            }
            if (cell.colour != NO_COLOUR && (!colourKnown || cell.colour != colour)) {
                cost += colourLength(cell.colour);
                colour = cell.colour;
                colourKnown = true;
            }
            cost += cell.size;
        }
        // Cells passed over already show their next_ contents, so writing them again alters
        // nothing visible. If the move takes 4 bytes, one Braille cell in the current colour wins
        // with 3, but two lose with 6.
        if (cost < move) {
            for (std::size_t i = first; i < end; ++i) writeCell(out, next_[i]);
        } else {
            escape::appendCursorForward(out, column - cursorColumn_);
            cursorColumn_ = column;
        }
        return;
    }
    escape::appendCursorPosition(out, row, column);
    cursorKnown_ = true;
    cursorRow_ = row;
    cursorColumn_ = column;
}

void BrailleEncoder::startArea(std::string& out, const CellArea& area, ColourDepth depth) {
    const std::size_t cells = static_cast<std::size_t>(std::max(area.columns, 0)) * std::max(area.rows, 0);
    area_ = area;
    depth_ = depth;
    // The area is taken to be blank already: blank cells of the first frame compare equal to these
    // and are not written.
    shown_.assign(cells, Cell{});
    next_.assign(cells, Cell{});
    changed_.assign(cells, 0);
    // Marking both unknown makes the first cell drawn send a full position and, if it has a
    // colour, that colour.
    cursorKnown_ = false;
    colourKnown_ = false;
    cursorShown_ = false;
    out += depth == ColourDepth::TrueColour ? escape::BACKGROUND_BLACK_RGB : escape::BACKGROUND_BLACK;
    known_ = true;
}

bool BrailleEncoder::markChanged() {
    const std::size_t cells = next_.size();
    bool any = false;
    // A wide character and the cell it covers change together.
    for (std::size_t i = 0; i < cells; ++i) {
        changed_[i] = next_[i] != shown_[i];
        any = any || changed_[i];
        // A changed right half marks the character on its left, which is what gets drawn. The
        // modulo keeps this from reaching back into the previous row.
        if (changed_[i] && (next_[i].width == 0 || shown_[i].width == 0) && i % area_.columns != 0) changed_[i - 1] = 1;
    }
    // Runs second so that it also sees the marks set above, and passes them on to the cell on the
    // right of a wide character.
    for (std::size_t i = 0; i + 1 < cells; ++i) {
        if (changed_[i] && (next_[i].width == 2 || shown_[i].width == 2)) changed_[i + 1] = 1;
    }
    return any;
}

void BrailleEncoder::writeChangedCells(std::string& out) {
    for (int row = 0; row < area_.rows; ++row) {
        for (int column = 0; column < area_.columns; ++column) {
            const std::size_t i = static_cast<std::size_t>(row) * area_.columns + column;
            if (!changed_[i] || next_[i].width == 0) continue;  // the wide character on its left draws it
            moveTo(out, area_.row + row, area_.column + column);
            writeCell(out, next_[i]);
        }
    }
}

// The text cursor is the terminal's own.
bool BrailleEncoder::placeTextCursor(std::string& out, const TextOverlay& overlay) {
    // Returns whether anything was appended, which lets frame drop an empty update.
    if (!overlay.cursorShown) {
        if (!cursorShown_) return false;
        out += escape::CURSOR_HIDE;
        cursorShown_ = false;
        return true;
    }
    bool any = false;
    const int row = area_.row + overlay.cursorRow, column = area_.column + overlay.cursorColumn;
    if (!(cursorKnown_ && row == cursorRow_ && column == cursorColumn_)) {
        escape::appendCursorPosition(out, row, column);
        cursorKnown_ = true;
        cursorRow_ = row;
        cursorColumn_ = column;
        any = true;
    }
    if (!cursorShown_) {
        out += escape::CURSOR_SHOW;
        cursorShown_ = true;
        any = true;
    }
    return any;
}

std::string BrailleEncoder::frame(std::span<const std::uint32_t> argb, const CellArea& area, ColourDepth depth,
                                  const TextOverlay& overlay) {
    std::string out;
    // Too small a picture gives an empty string and leaves the encoder's state untouched.
    if (argb.size() < static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT) return out;
    const bool newArea = area.column != area_.column || area.row != area_.row || area.columns != area_.columns ||
                         area.rows != area_.rows || depth != depth_;
    if (!known_ || newArea) startArea(out, area, depth);
    computeCells(argb, overlay);
    // Taken after startArea, so cutting back to it for an unchanged frame drops SYNC_BEGIN but
    // keeps the background sequence, which the encoder already counts as sent.
    const std::size_t header = out.size();
    out += escape::SYNC_BEGIN;
    const bool cellsChanged = markChanged();
    writeChangedCells(out);
    // Must follow the writing, which reads next_; from here shown_ describes the terminal.
    shown_.swap(next_);
    const bool cursorChanged = placeTextCursor(out, overlay);
    if (!cellsChanged && !cursorChanged) {
        out.resize(header);
        return out;
    }
    out += escape::SYNC_END;
    return out;
}

std::string renderBraille(std::span<const std::uint32_t> argb, const CellArea& area, ColourDepth depth,
                          const TextOverlay& overlay) {
    // A new encoder has no earlier frame to compare with, so every cell that is not blank is
    // written.
    BrailleEncoder encoder;
    return encoder.frame(argb, area, depth, overlay);
}

}  // namespace host
