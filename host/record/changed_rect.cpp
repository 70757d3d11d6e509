#include "host/record/changed_rect.h"

#include <algorithm>
#include <cstring>

namespace host {

PixelRect changedRect(const std::uint8_t* a, const std::uint8_t* b, int width, int height) {
    const auto w = static_cast<std::size_t>(width);
    int top = 0;
    while (top < height && std::memcmp(a + top * w, b + top * w, w) == 0) ++top;
    if (top == height) return {};
    int bottom = height;
    while (std::memcmp(a + (bottom - 1) * w, b + (bottom - 1) * w, w) == 0) --bottom;
    int left = width;
    int right = 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* rowA = a + y * w;
        const std::uint8_t* rowB = b + y * w;
        int x = 0;
        while (x < left && rowA[x] == rowB[x]) ++x;
        left = std::min(left, x);
        int end = width;
        while (end > right && rowA[end - 1] == rowB[end - 1]) --end;
        right = std::max(right, end);
    }
    return PixelRect{left, top, right - left, bottom - top};
}

}  // namespace host
