/*
 * Fits the picture by comparing real widths and heights, so that cells of any shape keep its
 * aspect.
 */
#include "host/terminal/render/terminal_layout.h"

#include <algorithm>
#include <cmath>

namespace host {

CellArea fitPictureInCells(const TerminalSize& size, double aspect) {
    CellArea area;
    // The empty area tells callers there is no room, and the divisions below never see a zero.
    if (size.columns <= 0 || size.rows <= 0) return area;
    double cellWidth = 1.0;
    double cellHeight = 2.0;
    if (size.pixelWidth > 0 && size.pixelHeight > 0) {
        cellWidth = static_cast<double>(size.pixelWidth) / size.columns;
        cellHeight = static_cast<double>(size.pixelHeight) / size.rows;
    }
    // Width first; when that is too tall, height decides.
    int columns = size.columns;
    // With 80 x 24 cells, no pixel size and aspect 1.6 this gives 25 rows, too many; 24 rows then
    // give 77 columns, starting at column 1.
    int rows = static_cast<int>(std::lround(columns * cellWidth / (aspect * cellHeight)));
    if (rows > size.rows) {
        rows = size.rows;
        columns = static_cast<int>(std::lround(rows * cellHeight * aspect / cellWidth));
    }
    area.columns = std::clamp(columns, 1, size.columns);
    area.rows = std::clamp(rows, 1, size.rows);
    area.column = (size.columns - area.columns) / 2;
    area.row = (size.rows - area.rows) / 2;
    return area;
}

}  // namespace host
