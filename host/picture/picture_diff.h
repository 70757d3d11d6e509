#pragma once
// What changed between two pictures, in whole tiles merged into a few
// rectangles, so a front end redraws and sends only those.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/picture/picture.h"

namespace host {

// A rectangle of picture or window pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The set flags of a grid (`columns` a row, row by row) as rectangles in
// grid units: each run of set flags in a row, grown downwards while the row
// below holds exactly that run, in the order their top-left flags come.
// Works in `flags`, which it leaves changed; replaces what `rects` held.
void flagsToRects(std::span<std::uint8_t> flags, int columns, std::vector<PixelRect>& rects);

// Joins rectangles two by two while their joint rectangle holds at most
// `extraPixels` pixels that neither holds: fewer, larger pieces where each
// piece has a cost of its own.
void mergeNearbyRects(std::vector<PixelRect>& rects, int extraPixels);

class PictureDiff {
public:
    // Small enough that a circle's change stays small, big enough that a
    // frame gives few rectangles.
    static constexpr int TILE_WIDTH = 16;
    static constexpr int TILE_HEIGHT = 16;

    PictureDiff();
    // The areas of `picture` (640 x 400) that differ from the last one given,
    // the whole picture after forget(); remembers `picture` as the last.
    // `rowsThatMayDiffer`, one flag a row, spares comparing the others;
    // empty means any row may.
    const std::vector<PixelRect>& update(std::span<const std::uint32_t> picture,
                                         std::span<const std::uint8_t> rowsThatMayDiffer = {});
    // The next update reports the whole picture.
    void forget() { known_ = false; }

private:
    void collectTiles(std::span<const std::uint32_t> picture, std::span<const std::uint8_t> rowsThatMayDiffer);

    std::vector<std::uint32_t> shown_;
    std::vector<std::uint8_t> dirty_;  // one flag a tile, row by row
    std::vector<PixelRect> changed_;
    bool known_ = false;
};

}  // namespace host
