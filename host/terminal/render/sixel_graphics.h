#pragma once
// Frames for terminals that show sixel images: the picture scaled, nearest
// neighbour, to fit the terminal's pixels in its shape, each image through
// a palette of exactly the colours in it. After the first frame only the
// blocks of cells whose pixels changed are sent again.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/picture/aspect.h"
#include "host/picture/picture_diff.h"
#include "host/picture/picture_scaler.h"
#include "host/picture/scaled_picture.h"
#include "host/terminal/render/terminal_layout.h"

namespace host {

// The picture as palette indices: the palette starts with `preferred` (the
// machine's sixteen colours, so indices stay put from frame to frame) and
// grows by any other colour the picture shows, up to 256.
struct IndexedPicture {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint32_t> palette;  // 0xFFRRGGBB
};
IndexedPicture indexPicture(std::span<const std::uint32_t> argb, std::span<const std::uint32_t> preferred);

// True when this build can encode sixel at all.
bool sixelAvailable();

// One image, placed with its top-left corner at the cell (row, column),
// 0-based. Empty when the encoder failed.
std::string encodeSixelFrame(const IndexedPicture& picture, int width, int height, int row, int column);

// Where the sixel picture goes: its top-left corner on a cell's, its size
// in pixels.
struct SixelLayout {
    int row = 0;
    int column = 0;
    int width = PICTURE_WIDTH;
    int height = PICTURE_HEIGHT;
    int cellWidth = 0;  // 0 when the terminal's pixels are not known
    int cellHeight = 0;
    friend bool operator==(const SixelLayout&, const SixelLayout&) = default;
};

// The largest picture of the aspect's shape in the terminal's pixels
// (`size` with its pixel size, 0 when unknown), centred as far as whole
// cells allow. The last row stays free: an image that reaches it makes the
// terminal scroll. Without a pixel size, the picture at its own size in the
// top-left corner.
SixelLayout fitSixel(const TerminalSize& size, Aspect aspect);

class SixelEncoder {
public:
    // What brings the terminal's picture to `argb` (640 x 400) laid out as
    // `layout`; empty when nothing changed. `rowsThatMayDiffer` as
    // PictureDiff::update takes it.
    std::string frame(std::span<const std::uint32_t> argb, const SixelLayout& layout,
                      std::span<const std::uint8_t> rowsThatMayDiffer = {});
    // The next frame is sent whole.
    void forget();

private:
    // The scaled pixels of the cells (column, row) .. (endColumn, endRow),
    // as one image at their top-left cell.
    void appendCells(std::string& out, int column, int row, int endColumn, int endRow);
    // The flags of the cells, `columns` x `rows`, that show the areas drawn.
    void markChangedCells(const std::vector<PixelRect>& drawn, int columns, int rows);
    // The changed cells as images, joined where that is cheaper.
    void appendBlocks(std::string& out, int columns, int rows);

    SixelLayout layout_;
    bool whole_ = true;
    ScaledPicture scaled_;
    std::vector<std::uint32_t> pixels_;  // the scaled picture, layout_.width x layout_.height
    std::vector<std::uint8_t> dirty_;    // one flag a cell of the picture
    std::vector<std::uint32_t> block_;
    std::vector<PixelRect> blocks_;  // in cells
};

}  // namespace host
