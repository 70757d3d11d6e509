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
// largest 16:10 rectangle when not even one does. Centred either way.
PictureLayout fitPictureInPixels(int outputWidth, int outputHeight, Aspect aspect);

// Nearest neighbour along one axis: output pixel i of outputSize samples the
// source pixel under its centre.
std::vector<int> nearestMap(int outputSize, int sourceSize);

class PictureScaler {
public:
    // Prepares the maps for a picture of width x height.
    void resize(int width, int height);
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

private:
    // Nearest neighbour into `area` of the output; a row whose source row
    // is the one above's is copied from it.
    template <typename Pixel>
    void scaleArea(const Pixel* picture, const PixelRect& area, std::uint8_t* out, int pitchBytes) const;

    std::vector<int> columns_;      // source column of each output column
    std::vector<int> rows_;         // source row of each output row
    std::vector<int> firstColumn_;  // first output column of each source column, then the width
    std::vector<int> firstRow_;     // first output row of each source row, then the height
};

}  // namespace host
