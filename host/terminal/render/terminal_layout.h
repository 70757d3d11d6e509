#pragma once
// Where the 640 x 400 picture goes in a terminal of a given size: the
// largest block of cells that keeps the picture's shape, centred.

#include "host/picture/aspect.h"

namespace host {

struct TerminalSize {
    int columns = 80;
    int rows = 24;
    int pixelWidth = 0;  // 0 when the terminal does not say
    int pixelHeight = 0;
};

// A block of cells, 0-based.
struct CellArea {
    int column = 0;
    int row = 0;
    int columns = 0;
    int rows = 0;
};

// The shape the picture is shown in, width over height.

// Cells are assumed twice as tall as wide when the terminal gives no pixel
// size, which is what most fonts are.
CellArea fitPictureInCells(const TerminalSize& size, double aspect);

}  // namespace host
