#include "host/picture/picture_scaler.h"

#include <algorithm>
#include <cstring>

#include "host/picture/picture.h"

namespace host {

namespace {

PictureLayout centred(int outputWidth, int outputHeight, int width, int height) {
    return PictureLayout{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

// The largest rectangle of shape shapeWidth : shapeHeight inside the output.
PictureLayout largestOfShape(int outputWidth, int outputHeight, int shapeWidth, int shapeHeight) {
    int width = outputWidth;
    int height = static_cast<int>(static_cast<std::int64_t>(outputWidth) * shapeHeight / shapeWidth);
    if (height > outputHeight) {
        height = outputHeight;
        width = static_cast<int>(static_cast<std::int64_t>(outputHeight) * shapeWidth / shapeHeight);
    }
    return centred(outputWidth, outputHeight, std::max(width, 1), std::max(height, 1));
}

// For each source pixel, the first output pixel at or past it; the output
// size closes the list.
std::vector<int> firstOutputs(const std::vector<int>& map, int sourceSize) {
    std::vector<int> first(static_cast<std::size_t>(sourceSize) + 1, static_cast<int>(map.size()));
    for (int i = static_cast<int>(map.size()) - 1; i >= 0; --i) first[map[i]] = i;
    for (int s = sourceSize - 1; s >= 0; --s) first[s] = std::min(first[s], first[s + 1]);
    return first;
}

}  // namespace

std::vector<int> nearestMap(int outputSize, int sourceSize) {
    std::vector<int> map(static_cast<std::size_t>(std::max(outputSize, 0)));
    for (int i = 0; i < outputSize; ++i) {
        const auto source =
            (static_cast<std::int64_t>(2 * i + 1) * sourceSize) / (2 * static_cast<std::int64_t>(outputSize));
        map[i] = static_cast<int>(std::min<std::int64_t>(source, sourceSize - 1));
    }
    return map;
}

PictureLayout fitPictureInPixels(int outputWidth, int outputHeight, Aspect aspect) {
    if (aspect == Aspect::FourThree) return largestOfShape(outputWidth, outputHeight, PICTURE_WIDTH, FOUR_THREE_HEIGHT);
    const int multiple = std::min(outputWidth / PICTURE_WIDTH, outputHeight / PICTURE_HEIGHT);
    if (multiple >= 1) {
        return centred(outputWidth, outputHeight, PICTURE_WIDTH * multiple, PICTURE_HEIGHT * multiple);
    }
    return largestOfShape(outputWidth, outputHeight, PICTURE_WIDTH, PICTURE_HEIGHT);
}

void PictureScaler::resize(int width, int height) {
    if (width == this->width() && height == this->height() && !firstColumn_.empty()) return;
    columns_ = nearestMap(width, PICTURE_WIDTH);
    rows_ = nearestMap(height, PICTURE_HEIGHT);
    firstColumn_ = firstOutputs(columns_, PICTURE_WIDTH);
    firstRow_ = firstOutputs(rows_, PICTURE_HEIGHT);
}

PixelRect PictureScaler::outputArea(const PixelRect& source) const {
    if (firstColumn_.empty()) return {};
    const int left = std::clamp(source.x, 0, PICTURE_WIDTH);
    const int right = std::clamp(source.x + source.width, left, PICTURE_WIDTH);
    const int top = std::clamp(source.y, 0, PICTURE_HEIGHT);
    const int bottom = std::clamp(source.y + source.height, top, PICTURE_HEIGHT);
    const int x = firstColumn_[left];
    const int y = firstRow_[top];
    return PixelRect{x, y, firstColumn_[right] - x, firstRow_[bottom] - y};
}

void PictureScaler::scale(std::span<const std::uint32_t> picture, std::uint8_t* out, int pitchBytes) const {
    scale(picture, out, pitchBytes, PixelRect{0, 0, PICTURE_WIDTH, PICTURE_HEIGHT});
}

void PictureScaler::scale(std::span<const std::uint32_t> picture, std::uint8_t* out, int pitchBytes,
                          const PixelRect& source) const {
    scaleArea(picture.data(), outputArea(source), out, pitchBytes);
}

void PictureScaler::scale(std::span<const std::uint8_t> indexes, std::uint8_t* out) const {
    scaleArea(indexes.data(), PixelRect{0, 0, width(), height()}, out, width());
}

template <typename Pixel>
void PictureScaler::scaleArea(const Pixel* picture, const PixelRect& area, std::uint8_t* out, int pitchBytes) const {
    if (area.width <= 0 || area.height <= 0) return;
    const std::size_t spanBytes = static_cast<std::size_t>(area.width) * sizeof(Pixel);
    for (int y = area.y; y < area.y + area.height; ++y) {
        auto* row = reinterpret_cast<Pixel*>(out + static_cast<std::ptrdiff_t>(y) * pitchBytes);
        if (y > area.y && rows_[y] == rows_[y - 1]) {
            // A repeated source row: copy the row just written.
            std::memcpy(row + area.x, out + static_cast<std::ptrdiff_t>(y - 1) * pitchBytes + area.x * sizeof(Pixel),
                        spanBytes);
            continue;
        }
        const Pixel* from = picture + static_cast<std::ptrdiff_t>(rows_[y]) * PICTURE_WIDTH;
        if (width() == PICTURE_WIDTH) {
            std::memcpy(row + area.x, from + area.x, spanBytes);
        } else if (width() == 2 * PICTURE_WIDTH) {
            // The common doubled width: each pixel twice, no map.
            for (std::ptrdiff_t x = area.x / 2; x < (area.x + area.width) / 2; ++x)
                row[2 * x] = row[2 * x + 1] = from[x];
        } else {
            for (int x = area.x; x < area.x + area.width; ++x) row[x] = from[columns_[x]];
        }
    }
}

}  // namespace host
