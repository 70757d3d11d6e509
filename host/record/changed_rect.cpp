/*
 * Trims equal rows from the top and bottom with whole-row compares, then finds the left and right
 * edges from the rows in between.
 */
#include "host/record/changed_rect.h"

#include <cstring>

#include "host/record/byte_scan.h"

namespace host {

PixelRect changedRect(const std::uint8_t* a, const std::uint8_t* b, int width, int height) {
    const auto w = static_cast<std::size_t>(width);
    int top = 0;
    while (top < height && std::memcmp(a + top * w, b + top * w, w) == 0) ++top;
    if (top == height) return {};
    // Row top differs, so the search upwards stops there at the latest and needs no bound.
    int bottom = height;
    while (std::memcmp(a + (bottom - 1) * w, b + (bottom - 1) * w, w) == 0) --bottom;
    // Inside out to begin with, so row top is searched over its full width.
    int left = width;
    int right = 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* rowA = a + y * w;
        const std::uint8_t* rowB = b + y * w;
        // Only what lies outside the rectangle so far.
        left = static_cast<int>(firstDifference(rowA, rowB, static_cast<std::size_t>(left)));
        const auto outside = static_cast<std::size_t>(width - right);
        right += static_cast<int>(lastDifferenceEnd(rowA + right, rowB + right, outside));
    }
    return PixelRect{left, top, right - left, bottom - top};
}

}  // namespace host
