#include "host/terminal/render/terminal_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "host/picture/picture.h"

namespace host {

namespace {

bool blank(const machine::TextCell& cell) { return cell.half == 0 && cell.byte == 0x20; }

// One character as UTF-8, cut to what an overlay cell holds.
void putCharacter(OverlayCell& cell, std::string_view utf8) {
    const std::size_t n = std::min(utf8.size(), sizeof cell.utf8 - 1);
    std::memcpy(cell.utf8, utf8.data(), n);
    cell.utf8[n] = 0;
}

}  // namespace

void buildTextOverlay(const machine::TextScreen& display, const CellArea& area, Converter& toUtf8,
                      TextOverlay& overlay) {
    overlay.reset(area.columns, area.rows);
    if (area.columns <= 0 || area.rows <= 0) return;
    const int lines = display.lineCount();
    const int pitch = PICTURE_HEIGHT / lines;
    for (int line = 0; line < lines; ++line) {
        int first = -1, last = -1;
        for (int column = 0; column < machine::TEXT_COLUMNS; ++column) {
            if (blank(display.cell(column, line))) continue;
            if (first < 0) first = column;
            last = column;
        }
        // The row under the middle of the line; the text starts under its
        // first character, moved left as far as needed to fit.
        const int row = std::min(area.rows - 1, (line * pitch + pitch / 2) * area.rows / PICTURE_HEIGHT);
        const int length = last - first + 1;
        int column = first < 0 ? 0
                               : (first * machine::TEXT_CELL_WIDTH + machine::TEXT_CELL_WIDTH / 2) * area.columns /
                                     PICTURE_WIDTH;
        column = std::max(0, std::min(column, area.columns - length));
        if (display.cursorVisible() && display.cursorLine() == line) {
            // The cursor keeps its place relative to the line's text.
            const int at = first < 0
                               ? (display.cursorColumn() * machine::TEXT_CELL_WIDTH + machine::TEXT_CELL_WIDTH / 2) *
                                     area.columns / PICTURE_WIDTH
                               : column + display.cursorColumn() - first;
            overlay.cursorShown = true;
            overlay.cursorRow = row;
            overlay.cursorColumn = std::clamp(at, 0, area.columns - 1);
        }
        if (first < 0) continue;
        for (int c = first; c <= last && column < area.columns; ++c, ++column) {
            const machine::TextCell& cell = display.cell(c, line);
            OverlayCell& out = overlay.cells[static_cast<std::size_t>(row) * area.columns + column];
            if (cell.half == 2) {
                out.covered = true;
                continue;
            }
            const char bytes[2] = {static_cast<char>(cell.byte), static_cast<char>(cell.pair)};
            if (cell.half == 1 && column + 1 >= area.columns) break;  // a wide character that does not fit
            const std::string sjis(bytes, cell.half == 1 ? 2 : 1);
            toUtf8.pending.clear();
            const std::string utf8 = toUtf8.convert(sjis, "?");
            // A control byte would reach the terminal as one: show nothing.
            const auto lead = static_cast<unsigned char>(utf8.empty() ? 0 : utf8[0]);
            putCharacter(out, lead < 0x20 || lead == 0x7F ? std::string_view(" ") : std::string_view(utf8));
        }
    }
}

}  // namespace host
