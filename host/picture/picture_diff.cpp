/*
 * Finds which parts of a picture changed since the last update and gives them as a list of
 * rectangles. PictureDiff keeps the pixels it last took in shown_; collectTiles flags the tiles
 * that differ and copies their new pixels, flagsToRects joins the flags into rectangles counted in
 * tiles, and update scales these to pixels. The first full-sized picture comes back as one
 * rectangle over everything. mergeNearbyRects is a separate step that trades some unchanged pixels
 * for fewer rectangles.
 */
#include "host/picture/picture_diff.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

constexpr int TILE_COLUMNS = PICTURE_WIDTH / PictureDiff::TILE_WIDTH;
constexpr int TILE_ROWS = PICTURE_HEIGHT / PictureDiff::TILE_HEIGHT;
// Tiles must cover the picture exactly, or changes at the right or bottom edge would go
// unreported.
static_assert(TILE_COLUMNS * PictureDiff::TILE_WIDTH == PICTURE_WIDTH);
static_assert(TILE_ROWS * PictureDiff::TILE_HEIGHT == PICTURE_HEIGHT);
constexpr std::size_t TILE_ROW_BYTES = PictureDiff::TILE_WIDTH * sizeof(std::uint32_t);

}  // namespace

PictureDiff::PictureDiff()
    : shown_(static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT),
      dirty_(static_cast<std::size_t>(TILE_COLUMNS) * TILE_ROWS) {}

const std::vector<PixelRect>& PictureDiff::update(std::span<const std::uint32_t> picture,
                                                  std::span<const std::uint8_t> rowsThatMayDiffer) {
    // The caller gets a reference to this list, so the next update overwrites it.
    changed_.clear();
    // Too small a picture reports no change and leaves shown_ as it was.
    if (picture.size() < shown_.size()) return changed_;
    if (!known_) {
        std::copy_n(picture.begin(), shown_.size(), shown_.begin());
        known_ = true;
        changed_.push_back(PixelRect{0, 0, PICTURE_WIDTH, PICTURE_HEIGHT});
        return changed_;
    }
    // Without a flag for each row the hint is dropped and every row is compared.
    if (rowsThatMayDiffer.size() < static_cast<std::size_t>(PICTURE_HEIGHT)) rowsThatMayDiffer = {};
    collectTiles(picture, rowsThatMayDiffer);
    flagsToRects(dirty_, TILE_COLUMNS, changed_);
    for (PixelRect& tiles : changed_) {
        tiles = PixelRect{tiles.x * TILE_WIDTH, tiles.y * TILE_HEIGHT, tiles.width * TILE_WIDTH,
                          tiles.height * TILE_HEIGHT};
    }
    return changed_;
}

// Marks the tiles that differ and takes their new pixels.
void PictureDiff::collectTiles(std::span<const std::uint32_t> picture,
                               std::span<const std::uint8_t> rowsThatMayDiffer) {
    std::fill(dirty_.begin(), dirty_.end(), std::uint8_t{0});
    for (int tileRow = 0; tileRow < TILE_ROWS; ++tileRow) {
        std::uint8_t* flags = dirty_.data() + static_cast<std::ptrdiff_t>(tileRow) * TILE_COLUMNS;
        const int top = tileRow * TILE_HEIGHT;
        for (int y = top; y < top + TILE_HEIGHT; ++y) {
            // A change in a row flagged 0 does not mark its tile, so the flags must cover every
            // row that changed since the last update.
            if (!rowsThatMayDiffer.empty() && !rowsThatMayDiffer[static_cast<std::size_t>(y)]) continue;
            const std::size_t row = static_cast<std::size_t>(y) * PICTURE_WIDTH;
            // Most rows are as they were: one comparison says so.
            if (std::memcmp(&shown_[row], &picture[row], PICTURE_WIDTH * sizeof(std::uint32_t)) == 0) continue;
            for (int column = 0; column < TILE_COLUMNS; ++column) {
                if (flags[column]) continue;
                const std::size_t at = row + static_cast<std::size_t>(column) * TILE_WIDTH;
                if (std::memcmp(&shown_[at], &picture[at], TILE_ROW_BYTES) != 0) flags[column] = 1;
            }
        }
        // Whole tiles are copied, even where one row differed, because the reported rectangle
        // covers the whole tile.
        for (int column = 0; column < TILE_COLUMNS; ++column) {
            if (!flags[column]) continue;
            for (int y = top; y < top + TILE_HEIGHT; ++y) {
                const std::size_t at =
                    static_cast<std::size_t>(y) * PICTURE_WIDTH + static_cast<std::size_t>(column) * TILE_WIDTH;
                std::memcpy(&shown_[at], &picture[at], TILE_ROW_BYTES);
            }
        }
    }
}

// Takes each run of set flags and extends it down while the row below has exactly the same run.
// With 4 columns, rows 0110, 0110, 1111 give {1, 0, 2, 2} and {0, 2, 4, 1}: the last run is wider,
// so it starts its own rectangle. The flags are changed on the way, and a last row that is not
// complete is ignored.
void flagsToRects(std::span<std::uint8_t> flags, int columns, std::vector<PixelRect>& rects) {
    rects.clear();
    if (columns <= 0) return;
    const int rows = static_cast<int>(flags.size() / static_cast<std::size_t>(columns));
    auto row = [&](int r) { return flags.data() + static_cast<std::ptrdiff_t>(r) * columns; };
    for (int r = 0; r < rows; ++r) {
        std::uint8_t* here = row(r);
        for (int c = 0; c < columns;) {
            if (!here[c]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns && here[c]) ++c;
            // The row below holds the same run: all of it set, nothing on
            // either side.
            auto sameRun = [&](const std::uint8_t* below) {
                return std::all_of(below + first, below + c, [](std::uint8_t f) { return f != 0; }) &&
                       (first == 0 || !below[first - 1]) && (c == columns || !below[c]);
            };
            int end = r + 1;
            while (end < rows && sameRun(row(end))) {
                // Cleared so that the outer loop does not report these rows a second time.
                std::fill(row(end) + first, row(end) + c, std::uint8_t{0});
                ++end;
            }
            rects.push_back(PixelRect{first, r, c - first, end - r});
        }
    }
}

namespace {

PixelRect joined(const PixelRect& a, const PixelRect& b) {
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return PixelRect{left, top, right - left, bottom - top};
}

long long areaOf(const PixelRect& r) { return static_cast<long long>(r.width) * r.height; }

long long overlapOf(const PixelRect& a, const PixelRect& b) {
    // Zero or negative when the rectangles only touch or lie apart in this direction.
    const int width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const int height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return width > 0 && height > 0 ? static_cast<long long>(width) * height : 0;
}

}  // namespace

// Joins two rectangles when their bounding box adds at most extraPixels that neither covers. Two
// of 10 x 10 with a gap of 2 between them side by side have a box of 22 x 10 = 220 against 200, so
// they merge from extraPixels 20 up.
void mergeNearbyRects(std::vector<PixelRect>& rects, int extraPixels) {
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const PixelRect both = joined(rects[i], rects[j]);
                // The overlap is taken off once so that shared pixels are not counted twice.
                const long long apart = areaOf(rects[i]) + areaOf(rects[j]) - overlapOf(rects[i], rects[j]);
                if (areaOf(both) - apart > extraPixels) continue;
                rects[i] = both;
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
                // The search starts over after a merge, since the grown rectangle may now be close
                // enough to others. Each merge removes one rectangle, so this ends.
                break;
            }
        }
    }
}

}  // namespace host
