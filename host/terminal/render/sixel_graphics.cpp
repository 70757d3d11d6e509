/*
 * Turns the picture into sixel images and works out where on the terminal they go. Each frame is
 * scaled into a pixel buffer that lasts between frames; the areas redrawn there become flags on
 * terminal cells, the flags become blocks, and each block is cut out, given its own palette and
 * encoded through libsixel. The whole picture goes out instead after a layout change or forget(),
 * when the cell size is unknown, or when the blocks cover too much. Without libsixel the encoding
 * yields empty strings.
 */
#include "host/terminal/render/sixel_graphics.h"

#ifdef CRAWLERS_HAVE_SIXEL
#include <sixel.h>
#endif

#include <algorithm>

#include "host/picture/palette_index.h"
#include "host/picture/picture.h"
#include "host/terminal/render/escapes.h"

namespace host {

IndexedPicture indexPicture(std::span<const std::uint32_t> argb, std::span<const std::uint32_t> preferred) {
    IndexedPicture out;
    out.palette.assign(preferred.begin(), preferred.end());
    // An index has to fit in the one byte a pixel gets.
    if (out.palette.size() > 256) out.palette.resize(256);
    for (auto& c : out.palette) c |= 0xFF000000u;
    out.pixels.resize(argb.size());
    indexColours(argb, out.palette, NewColour::Added, out.pixels);
    // With no pixels and no preferred colours the palette would stay empty; one black entry gives
    // the encoder a colour to work with.
    if (out.palette.empty()) out.palette.push_back(0xFF000000u);
    return out;
}

#ifdef CRAWLERS_HAVE_SIXEL

namespace {

// libsixel hands over its output in pieces; `priv` is the string given to sixel_output_new(), and
// the pieces collect there in order.
int appendOutput(char* data, int size, void* priv) {
    static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
    return size;
}

// Drops the reference on every way out of encodeSixelFrame(), the early failure returns included.
struct SixelOutput {
    sixel_output_t* output = nullptr;
    ~SixelOutput() {
        if (output) sixel_output_unref(output);
    }
};

struct SixelDither {
    sixel_dither_t* dither = nullptr;
    ~SixelDither() {
        if (dither) sixel_dither_unref(dither);
    }
};

}  // namespace

bool sixelAvailable() { return true; }

std::string encodeSixelFrame(const IndexedPicture& picture, int width, int height, int row, int column) {
    std::string body;
    SixelOutput output;
    SixelDither dither;
    const int colours = static_cast<int>(picture.palette.size());
    if (SIXEL_FAILED(sixel_output_new(&output.output, appendOutput, &body, nullptr))) return {};
    if (SIXEL_FAILED(sixel_dither_new(&dither.dither, colours, nullptr))) return {};
    std::vector<unsigned char> rgb(static_cast<std::size_t>(colours) * 3);
    argbToRgb(picture.palette, rgb);
    sixel_dither_set_palette(dither.dither, rgb.data());
    sixel_dither_set_pixelformat(dither.dither, SIXEL_PIXELFORMAT_PAL8);
    sixel_output_set_encode_policy(output.output, SIXEL_ENCODEPOLICY_FAST);
    // The encoder takes a mutable buffer but does not change indexed input.
    std::vector<unsigned char> pixels(picture.pixels.begin(), picture.pixels.end());
    // On failure the pieces already in `body` are dropped with it, so no half image reaches the
    // terminal.
    if (SIXEL_FAILED(sixel_encode(pixels.data(), width, height, 8, dither.dither, output.output))) return {};
    std::string out;
    escape::appendCursorPosition(out, row, column);
    return out + body;
}

#else

bool sixelAvailable() { return false; }
std::string encodeSixelFrame(const IndexedPicture&, int, int, int, int) { return {}; }

#endif

namespace {

// Blocks of changed cells whose joint block holds at most this many cells
// besides theirs go as one image.
constexpr int SIXEL_MERGE_CELLS = 8;

}  // namespace

SixelLayout fitSixel(const TerminalSize& size, Aspect aspect) {
    SixelLayout layout;
    if (size.columns <= 0 || size.rows <= 0 || size.pixelWidth <= 0 || size.pixelHeight <= 0) {
        // The cell size stays 0 here, which makes SixelEncoder::frame() send whole pictures only.
        if (aspect == Aspect::FourThree) layout.height = FOUR_THREE_HEIGHT;
        return layout;
    }
    // Rounded down, so the grid never exceeds the pixels reported unless a cell would be 0 wide:
    // 803 pixels over 80 columns give cells of 10 and a usable width of 800.
    layout.cellWidth = std::max(1, size.pixelWidth / size.columns);
    layout.cellHeight = std::max(1, size.pixelHeight / size.rows);
    const int width = size.columns * layout.cellWidth;
    // A terminal of one row has none to spare and keeps it for the picture.
    const int height = std::max(1, size.rows - 1) * layout.cellHeight;
    const PictureLayout fit = fitPictureInPixels(width, height, aspect);
    // An image can only start at a cell's corner, so the offset is cut to whole cells: x = 85 with
    // cells 10 wide gives column 8.
    layout.column = fit.x / layout.cellWidth;
    layout.row = fit.y / layout.cellHeight;
    layout.width = fit.width;
    layout.height = fit.height;
    return layout;
}

void SixelEncoder::forget() {
    whole_ = true;
    scaled_.forget();
}

void SixelEncoder::appendCells(std::string& out, int column, int row, int endColumn, int endRow) {
    const int x = column * layout_.cellWidth, y = row * layout_.cellHeight;
    // The last column and row of cells may be only partly covered, so the block is clipped to the
    // picture: at width 645 with cells 10 wide, column 64 holds 5 pixels.
    const int width = std::min(endColumn * layout_.cellWidth, layout_.width) - x;
    const int height = std::min(endRow * layout_.cellHeight, layout_.height) - y;
    if (width <= 0 || height <= 0) return;
    block_.resize(static_cast<std::size_t>(width) * height);
    for (int i = 0; i < height; ++i) {
        const auto from = pixels_.begin() + static_cast<std::ptrdiff_t>(y + i) * layout_.width + x;
        std::copy(from, from + width, block_.begin() + static_cast<std::ptrdiff_t>(i) * width);
    }
    out += encodeSixelFrame(indexPicture(block_, {}), width, height, layout_.row + row, layout_.column + column);
}

void SixelEncoder::markChangedCells(const std::vector<PixelRect>& drawn, int columns, int rows) {
    dirty_.assign(static_cast<std::size_t>(columns) * rows, 0);
    for (const PixelRect& area : drawn) {
        // The end is one past the cell of the last pixel: x = 15 and width 10 reach pixel 24, so
        // with cells 10 wide columns 1 and 2 are flagged.
        const int firstColumn = area.x / layout_.cellWidth,
                  endColumn = (area.x + area.width - 1) / layout_.cellWidth + 1;
        const int firstRow = area.y / layout_.cellHeight, endRow = (area.y + area.height - 1) / layout_.cellHeight + 1;
        for (int r = firstRow; r < endRow; ++r) {
            std::fill_n(dirty_.begin() + static_cast<std::ptrdiff_t>(r) * columns + firstColumn,
                        endColumn - firstColumn, std::uint8_t{1});
        }
    }
}

// Runs of changed cells, then blocks near each other joined, as each image
// costs its header and palette; blocks that cover most of the picture cost
// more than the whole.
void SixelEncoder::appendBlocks(std::string& out, int columns, int rows) {
    flagsToRects(dirty_, columns, blocks_);
    mergeNearbyRects(blocks_, SIXEL_MERGE_CELLS);
    long long cells = 0;
    for (const PixelRect& block : blocks_) cells += static_cast<long long>(block.width) * block.height;
    // Of 80 x 24 = 1920 cells, 960 still go as blocks and 961 turn into one block of the whole
    // picture.
    if (cells * 2 > static_cast<long long>(columns) * rows) blocks_.assign(1, PixelRect{0, 0, columns, rows});
    for (const PixelRect& block : blocks_) {
        appendCells(out, block.x, block.y, block.x + block.width, block.y + block.height);
    }
}

std::string SixelEncoder::frame(std::span<const std::uint32_t> argb, const SixelLayout& layout,
                                std::span<const std::uint8_t> rowsThatMayDiffer) {
    std::string out;
    if (argb.size() < static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT) return out;
    // A first layout equal to the default would pass for unchanged; the empty buffer makes sure
    // the set-up still happens.
    if (!(layout == layout_) || pixels_.empty()) {
        layout_ = layout;
        scaled_.resize(layout.width, layout.height);
        pixels_.assign(static_cast<std::size_t>(layout.width) * layout.height, 0);
        forget();
    }
    // Runs before any return below, since pixels_ must follow each frame: later blocks are cut
    // from it, including cells that were not redrawn this time. The stride is in bytes.
    const std::vector<PixelRect>& drawn =
        scaled_.update(argb, rowsThatMayDiffer, reinterpret_cast<std::uint8_t*>(pixels_.data()),
                       layout_.width * static_cast<int>(sizeof(std::uint32_t)));
    // Without the cell size no block but the whole can be placed.
    if (whole_ || layout_.cellWidth <= 0 || layout_.cellHeight <= 0) {
        // After forget() an unchanged picture is sent all the same, because the screen may no
        // longer show it.
        if (!scaled_.changed() && !whole_) return out;
        whole_ = false;
        out += encodeSixelFrame(indexPicture(pixels_, {}), layout_.width, layout_.height, layout_.row, layout_.column);
        return out;
    }
    if (!scaled_.changed()) return out;
    // Rounded up so that a partly covered cell at the edge counts: 645 pixels in cells of 10 make
    // 65 columns.
    const int columns = (layout_.width + layout_.cellWidth - 1) / layout_.cellWidth;
    const int rows = (layout_.height + layout_.cellHeight - 1) / layout_.cellHeight;
    markChangedCells(drawn, columns, rows);
    appendBlocks(out, columns, rows);
    return out;
}

}  // namespace host
