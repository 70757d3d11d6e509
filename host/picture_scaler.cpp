/*
 * Works out where the picture goes in an output and, separately, scales it by nearest neighbour.
 * The sampling is computed once per size: resize stores a source index for each output column and
 * row, and scale looks these up while writing from the scaled picture's own top-left pixel. Resize
 * must come before scale, which writes nothing while the maps are empty.
 */
#include "host/picture_scaler.h"

#include <algorithm>
#include <cstring>

#include "host/picture.h"

namespace host {

namespace {

PictureLayout centred(int outputWidth, int outputHeight, int width, int height) {
    return PictureLayout{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

// The largest rectangle of shape shapeWidth : shapeHeight inside the output.
PictureLayout largestOfShape(int outputWidth, int outputHeight, int shapeWidth, int shapeHeight) {
    int width = outputWidth;
    // The product is taken in 64 bits so that a large output can't overflow it. For 4:3 in 1920 x
    // 1080, the full width would need a height of 1440, so the height becomes 1080 and the width
    // 1440.
    int height = static_cast<int>(static_cast<std::int64_t>(outputWidth) * shapeHeight / shapeWidth);
    if (height > outputHeight) {
        height = outputHeight;
        width = static_cast<int>(static_cast<std::int64_t>(outputHeight) * shapeWidth / shapeHeight);
    }
    return centred(outputWidth, outputHeight, std::max(width, 1), std::max(height, 1));
}

// Output pixel i of n samples the source pixel under its centre.
std::vector<int> nearestMap(int outputSize, int sourceSize) {
    std::vector<int> map(static_cast<std::size_t>(std::max(outputSize, 0)));
    for (int i = 0; i < outputSize; ++i) {
        // The centre (i + 1/2) * sourceSize / outputSize, with both sides doubled to stay in whole
        // numbers: from 640 to 1280, outputs 0 and 1 give source 0, and output 2 gives 3200 / 2560
        // = 1.
        const auto source = (static_cast<std::int64_t>(2 * i + 1) * sourceSize) / (2 * static_cast<std::int64_t>(outputSize));
        map[i] = static_cast<int>(std::min<std::int64_t>(source, sourceSize - 1));
    }
    return map;
}

}  // namespace

PictureLayout fitPicture(int outputWidth, int outputHeight, Aspect aspect) {
    if (aspect == Aspect::FourThree) return largestOfShape(outputWidth, outputHeight, PICTURE_WIDTH, FOUR_THREE_HEIGHT);
    const int multiple = std::min(outputWidth / PICTURE_WIDTH, outputHeight / PICTURE_HEIGHT);
    if (multiple >= 1) {
        return centred(outputWidth, outputHeight, PICTURE_WIDTH * multiple, PICTURE_HEIGHT * multiple);
    }
    return largestOfShape(outputWidth, outputHeight, PICTURE_WIDTH, PICTURE_HEIGHT);
}

void PictureScaler::resize(int width, int height) {
    if (width == this->width() && height == this->height()) return;
    columns_ = nearestMap(width, PICTURE_WIDTH);
    rows_ = nearestMap(height, PICTURE_HEIGHT);
}

void PictureScaler::scale(std::span<const std::uint32_t> picture, std::uint8_t* out, int pitchBytes) const {
    const int w = width();
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * pitchBytes);
        // Relies on rows being written top down, so that row y - 1 is already complete.
        if (y > 0 && rows_[y] == rows_[y - 1]) {
            // A repeated source row: copy the row just written.
            std::memcpy(row, out + static_cast<std::ptrdiff_t>(y - 1) * pitchBytes, rowBytes);
            continue;
        }
        const std::uint32_t* source = picture.data() + static_cast<std::ptrdiff_t>(rows_[y]) * PICTURE_WIDTH;
        // At this width nearestMap gives x / 2, so the pixels are the same as through columns_.
        if (w == 2 * PICTURE_WIDTH) {
            // The common doubled width: each pixel twice, no map.
            for (int x = 0; x < PICTURE_WIDTH; ++x) row[2 * x] = row[2 * x + 1] = source[x];
        } else {
            for (int x = 0; x < w; ++x) row[x] = source[columns_[x]];
        }
    }
}

}  // namespace host
