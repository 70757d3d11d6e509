#pragma once
// Fitting the 640 x 400 picture into a window: where it goes (letterboxed,
// in the monitor's shape) and a nearest-neighbour scaler that writes it at
// that size, so the renderer only has to copy.

#include <cstdint>
#include <span>
#include <vector>

#include "host/options.h"

namespace host {

// The picture's height on the original 4:3 monitor, in square pixels.
inline constexpr int FOUR_THREE_HEIGHT = 480;

struct PictureLayout {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureLayout&, const PictureLayout&) = default;
};

// 4:3: the largest 4:3 rectangle in the output (pixels 1.2 times as tall as
// wide). Square: the largest whole multiple of 640 x 400 that fits, or the
// largest 16:10 rectangle when not even one does. Centred either way.
PictureLayout fitPicture(int outputWidth, int outputHeight, Aspect aspect);

class PictureScaler {
public:
    // Prepares the maps for a picture of width x height.
    void resize(int width, int height);
    int width() const { return static_cast<int>(columns_.size()); }
    int height() const { return static_cast<int>(rows_.size()); }
    // 640 x 400 ARGB in, width x height ARGB out, rows `pitchBytes` apart.
    void scale(std::span<const std::uint32_t> picture, std::uint8_t* out, int pitchBytes) const;

private:
    std::vector<int> columns_;  // source column of each output column
    std::vector<int> rows_;     // source row of each output row
};

}  // namespace host
