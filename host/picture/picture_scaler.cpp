#include "host/picture/picture_scaler.h"

#include <algorithm>
#include <cmath>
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

PictureLayout fitPictureInPixels(int outputWidth, int outputHeight, Aspect aspect, Scaling scaling) {
    if (scaling == Scaling::Integer) {
        // Rows 1.2 times as tall as columns are wide for 4:3: the largest
        // whole multiple down, then across the whole number nearest to
        // down / 1.2 that fits.
        const double tallness = aspect == Aspect::FourThree ? 1.2 : 1.0;
        const int down = outputHeight / PICTURE_HEIGHT;
        const int mostAcross = outputWidth / PICTURE_WIDTH;
        if (down >= 1 && mostAcross >= 1) {
            const int across = std::clamp(static_cast<int>(std::lround(down / tallness)), 1, mostAcross);
            return centred(outputWidth, outputHeight, PICTURE_WIDTH * across, PICTURE_HEIGHT * down);
        }
    }
    if (aspect == Aspect::FourThree) return largestOfShape(outputWidth, outputHeight, PICTURE_WIDTH, FOUR_THREE_HEIGHT);
    const int multiple = std::min(outputWidth / PICTURE_WIDTH, outputHeight / PICTURE_HEIGHT);
    if (multiple >= 1) {
        return centred(outputWidth, outputHeight, PICTURE_WIDTH * multiple, PICTURE_HEIGHT * multiple);
    }
    return largestOfShape(outputWidth, outputHeight, PICTURE_WIDTH, PICTURE_HEIGHT);
}

// Each output pixel takes the colours of the source pixels it covers, as much
// of each as it covers: one inside a source pixel is that pixel's colour,
// one across an edge mixes the two. Enlarging, an output pixel covers at
// most two; made smaller, the first and the last it covers stand for all.
std::vector<PictureScaler::Tap> smoothTaps(int outputSize, int sourceSize) {
    std::vector<PictureScaler::Tap> taps(static_cast<std::size_t>(std::max(outputSize, 0)));
    const std::int64_t span = sourceSize;  // an output pixel, in 1/outputSize of a source pixel
    for (int i = 0; i < outputSize; ++i) {
        const std::int64_t from = i * span;
        const std::int64_t to = from + span;
        PictureScaler::Tap& tap = taps[static_cast<std::size_t>(i)];
        tap.first = static_cast<int>(from / outputSize);
        tap.second = static_cast<int>((to - 1) / outputSize);
        const std::int64_t inSecond = to - static_cast<std::int64_t>(tap.second) * outputSize;
        tap.weight = tap.first == tap.second ? 0 : static_cast<int>((inSecond * 256 + span / 2) / span);
        if (tap.weight == 0 || tap.weight >= 256) {
            // Too little of one to show.
            if (tap.weight >= 256) tap.first = tap.second;
            tap.second = tap.first;
            tap.weight = 0;
        }
    }
    return taps;
}

// For each source pixel, the first output pixel past every one that shows
// it; the output size closes the list.
std::vector<int> endOutputs(const std::vector<int>& lastShown, int sourceSize) {
    std::vector<int> end(static_cast<std::size_t>(sourceSize) + 1, 0);
    for (int i = 0; i < static_cast<int>(lastShown.size()); ++i) end[lastShown[i]] = i + 1;
    for (int s = 1; s <= sourceSize; ++s) end[s] = std::max(end[s], end[s - 1]);
    end[sourceSize] = static_cast<int>(lastShown.size());
    return end;
}

void PictureScaler::resize(int width, int height, bool smooth) {
    if (width == this->width() && height == this->height() && smooth == smooth_ && !firstColumn_.empty()) return;
    smooth_ = smooth;
    columns_ = nearestMap(width, PICTURE_WIDTH);
    rows_ = nearestMap(height, PICTURE_HEIGHT);
    std::vector<int> lastColumn = columns_;
    std::vector<int> lastRow = rows_;
    columnTaps_.clear();
    rowTaps_.clear();
    if (smooth) {
        columnTaps_ = smoothTaps(width, PICTURE_WIDTH);
        rowTaps_ = smoothTaps(height, PICTURE_HEIGHT);
        for (std::size_t i = 0; i < columnTaps_.size(); ++i) {
            columns_[i] = columnTaps_[i].first;
            lastColumn[i] = columnTaps_[i].second;
        }
        for (std::size_t i = 0; i < rowTaps_.size(); ++i) {
            rows_[i] = rowTaps_[i].first;
            lastRow[i] = rowTaps_[i].second;
        }
    }
    // An output pixel shows the source pixels from its first tap to its
    // second: it starts a source pixel's span by its second, ends it by its
    // first.
    firstColumn_ = firstOutputs(lastColumn, PICTURE_WIDTH);
    firstRow_ = firstOutputs(lastRow, PICTURE_HEIGHT);
    endColumn_ = endOutputs(columns_, PICTURE_WIDTH);
    endRow_ = endOutputs(rows_, PICTURE_HEIGHT);
}

PixelRect PictureScaler::outputArea(const PixelRect& source) const {
    if (firstColumn_.empty()) return {};
    const int left = std::clamp(source.x, 0, PICTURE_WIDTH);
    const int right = std::clamp(source.x + source.width, left, PICTURE_WIDTH);
    const int top = std::clamp(source.y, 0, PICTURE_HEIGHT);
    const int bottom = std::clamp(source.y + source.height, top, PICTURE_HEIGHT);
    if (right == left || bottom == top) return {};
    const int x = firstColumn_[left];
    const int y = firstRow_[top];
    const int endX = endColumn_[right - 1];
    const int endY = endRow_[bottom - 1];
    if (endX <= x || endY <= y) return {};
    return PixelRect{x, y, endX - x, endY - y};
}

void PictureScaler::scale(std::span<const std::uint32_t> picture, std::uint8_t* out, int pitchBytes) const {
    scale(picture, out, pitchBytes, PixelRect{0, 0, PICTURE_WIDTH, PICTURE_HEIGHT});
}

void PictureScaler::scale(std::span<const std::uint32_t> picture, std::uint8_t* out, int pitchBytes,
                          const PixelRect& source) const {
    if (smooth_) return scaleSmooth(picture, out, pitchBytes, outputArea(source));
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

namespace {

std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
    if (weight == 0 || a == b) return a;
    const std::uint32_t keep = static_cast<std::uint32_t>(256 - weight);
    const auto w = static_cast<std::uint32_t>(weight);
    const std::uint32_t redBlue = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const std::uint32_t green = (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
    return 0xFF000000u | redBlue | green;
}

}  // namespace

void PictureScaler::scaleSmooth(std::span<const std::uint32_t> picture, std::uint8_t* out, int pitchBytes,
                                const PixelRect& area) const {
    // Each source row the area needs, blended across once; two of them
    // blended down give an output row.
    rowA_.resize(static_cast<std::size_t>(width()));
    rowB_.resize(static_cast<std::size_t>(width()));
    int rowInA = -1;
    int rowInB = -1;
    auto across = [&](int sourceRow, std::vector<std::uint32_t>& into) {
        const std::uint32_t* from = picture.data() + static_cast<std::ptrdiff_t>(sourceRow) * PICTURE_WIDTH;
        for (int x = area.x; x < area.x + area.width; ++x) {
            const Tap& t = columnTaps_[static_cast<std::size_t>(x)];
            into[static_cast<std::size_t>(x)] = blend(from[t.first], from[t.second], t.weight);
        }
    };
    for (int y = area.y; y < area.y + area.height; ++y) {
        const Tap& t = rowTaps_[static_cast<std::size_t>(y)];
        if (rowInA != t.first) {
            if (rowInB == t.first) {
                std::swap(rowA_, rowB_);
                std::swap(rowInA, rowInB);
            } else {
                across(t.first, rowA_);
                rowInA = t.first;
            }
        }
        if (t.weight != 0 && rowInB != t.second) {
            across(t.second, rowB_);
            rowInB = t.second;
        }
        auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * pitchBytes);
        for (int x = area.x; x < area.x + area.width; ++x) {
            const auto i = static_cast<std::size_t>(x);
            row[x] = t.weight == 0 ? rowA_[i] : blend(rowA_[i], rowB_[i], t.weight);
        }
    }
}

}  // namespace host
