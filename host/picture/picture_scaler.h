#pragma once
// Fitting the 640 x 400 picture into a window: where it goes (letterboxed,
// in the monitor's shape) and a nearest-neighbour scaler that writes it at
// that size, so the renderer only has to copy.

#include <cstdint>
#include <span>
#include <vector>

#include "host/picture/aspect.h"
#include "host/picture/picture_diff.h"

namespace host {

// The picture's height on the original 4:3 monitor, in square pixels.
inline constexpr int FOUR_THREE_HEIGHT = 480;

// Where the picture goes in the output.
using PictureLayout = PixelRect;

// 4:3: the largest 4:3 rectangle in the output (pixels 1.2 times as tall as
// wide). Square: the largest whole multiple of 640 x 400 that fits, or the
// largest 16:10 rectangle when not even one does. With Scaling::Integer,
// whole multiples across and down (the largest down, the one across that
// keeps the shape best), when at least one fits. Centred either way.
PictureLayout fitPictureInPixels(int outputWidth, int outputHeight, Aspect aspect, Scaling scaling = Scaling::Nearest);

// Nearest neighbour along one axis: output pixel i of outputSize samples the
// source pixel under its centre.
std::vector<int> nearestMap(int outputSize, int sourceSize);

class PictureScaler {
public:
    // Prepares the maps for a picture of width x height: nearest neighbour,
    // or `smooth`: each output pixel mixes the picture pixels it covers by
    // how much of each, so that inside a picture pixel the colour is its
    // own and only the one output pixel across an edge blends: pixels look
    // the same size at any size. At a whole multiple both are the same.
    void resize(int width, int height, bool smooth = false);
    int width() const { return static_cast<int>(columns_.size()); }
    int height() const { return static_cast<int>(rows_.size()); }
    // 640 x 400 ARGB in, width x height ARGB out, rows `pitchBytes` apart.
    void scale(std::span<const std::uint32_t> picture, std::uint8_t* out, int pitchBytes) const;
    // The same for the output pixels showing `source` alone: the rest of
    // `out` (still the whole picture's origin) is left as it is.
    void scale(std::span<const std::uint32_t> picture, std::uint8_t* out, int pitchBytes,
               const PixelRect& source) const;
    // The same for a picture of palette indexes, the whole of it, into
    // width x height bytes.
    void scale(std::span<const std::uint8_t> indexes, std::uint8_t* out) const;
    // The output pixels that show the picture pixels in `source`; empty
    // when a smaller output drops them all.
    PixelRect outputArea(const PixelRect& source) const;

    // One output pixel along an axis: the first source pixel it covers and
    // the last, which weighs `weight` / 256 (0 inside one source pixel).
    struct Tap {
        int first = 0;
        int second = 0;
        int weight = 0;
    };

private:
    // Nearest neighbour into `area` of the output; a row whose source row
    // is the one above's is copied from it.
    template <typename Pixel>
    void scaleArea(const Pixel* picture, const PixelRect& area, std::uint8_t* out, int pitchBytes) const;
    void scaleSmooth(std::span<const std::uint32_t> picture, std::uint8_t* out, int pitchBytes,
                     const PixelRect& area) const;

    bool smooth_ = false;
    std::vector<int> columns_;     // source column of each output column
    std::vector<int> rows_;        // source row of each output row
    std::vector<Tap> columnTaps_;  // smooth: the two columns each output column blends
    std::vector<Tap> rowTaps_;
    std::vector<int> firstColumn_;  // first output column showing each source column, then the width
    std::vector<int> firstRow_;     // first output row showing each source row, then the height
    std::vector<int> endColumn_;    // first output column past each source column's (smooth: they overlap)
    std::vector<int> endRow_;
    mutable std::vector<std::uint32_t> rowA_, rowB_;  // smooth: source rows blended across
};

}  // namespace host
