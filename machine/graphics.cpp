/*
 * Draws points, lines, boxes and circles as colour codes into one of two pages and works out what
 * colour a code shows as. A figure cuts its colour to the display's code size, writes to the
 * drawing page inside the window, then notes the change: the generation goes up, and a code other
 * than 0 marks the picture as drawn on. The next clear uses that mark to decide whether to call
 * the hook. Drawing checks pixels against the window alone, so memory safety rests on the window
 * never reaching past the page.
 */
#include "machine/graphics.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace machine {

namespace {

// The eight digital colours: bit 0 blue, bit 1 green, bit 2 red.
PaletteEntry digitalColour(int code) {
    auto level = [&](int bit) -> std::uint8_t { return (code >> bit & 1) ? 15 : 0; };
    return PaletteEntry{level(2), level(1), level(0)};
}

// Midpoint circle: walk one octant from the top and hand each step's
// offsets to plot8, which mirrors them into all eight octants.
template <typename Plot8>
constexpr void walkCircle(int radius, Plot8 plot8) {
    // The sign of d says whether x stays or steps inward. Radius 2 gives (2, 0) with d = -1, then
    // (2, 1) with d = 2, and stops as y = 2 passes x = 1. A negative radius plots nothing.
    int x = radius;
    int y = 0;
    int d = 1 - radius;
    while (y <= x) {
        plot8(x, y);
        ++y;
        if (d < 0) {
            d += 2 * y + 1;
        } else {
            --x;
            d += 2 * (y - x) + 1;
        }
    }
}

// The eight mirror images of an octant point (x, y), around the centre.
template <typename Plot>
constexpr void mirror8(int x, int y, Plot plot) {
    plot(x, y);
    plot(-x, y);
    plot(x, -y);
    plot(-x, -y);
    plot(y, x);
    plot(-y, x);
    plot(y, -x);
    plot(-y, -x);
}

// The circles the program draws (radius 0..5) as tables: each pixel of the
// outline once, as its offset from the centre on the page.
constexpr int TABLE_RADIUS_MOST = 5;

struct CircleOffsets {
    int count = 0;
    std::array<int, std::size_t{8} * (TABLE_RADIUS_MOST + 1)> offsets{};  // eight per step of the walk at most
};

constexpr CircleOffsets circleOffsets(int radius) {
    CircleOffsets table;
    walkCircle(radius, [&](int x, int y) {
        mirror8(x, y, [&](int dx, int dy) {
            const int offset = dy * VRAM_WIDTH + dx;
            for (int i = 0; i < table.count; ++i) {
                // Mirroring repeats points on the axes and diagonals: radius 2 makes 16 calls for
                // 12 pixels.
                if (table.offsets[i] == offset) return;
            }
            table.offsets[table.count++] = offset;
        });
    });
    return table;
}

// One store per pixel, the offsets compiled in.
template <int radius, std::size_t... pixel>
void plotTable(std::uint8_t* centre, std::uint8_t code, std::index_sequence<pixel...>) {
    constexpr CircleOffsets table = circleOffsets(radius);
    ((centre[table.offsets[pixel]] = code), ...);
}

template <int radius>
void plotTableCircle(std::uint8_t* centre, std::uint8_t code) {
    plotTable<radius>(centre, code, std::make_index_sequence<circleOffsets(radius).count>{});
}

}  // namespace

// Leaves the pages' pixels and the drawn-on mark as they were. Palette codes 8 to 15 repeat 0 to
// 7.
void Graphics::initialise() {
    window_ = DrawingWindow{};
    drawingPage_ = 0;
    displayedPage_ = 0;
    sixteenColourMode_ = false;
    for (int code = 0; code < 16; ++code) palette_[code] = digitalColour(code & 7);
    touch();
}

PaletteEntry Graphics::shownColour(int code) const {
    // Digital mode still reads the palette: an entry of levels 7, 0, 1 shows as 15, 0, 15, and
    // code 9 uses entry 1.
    if (sixteenColourMode_) return palette_[code & 15];
    // Digital mode: each component fully on or off.
    const PaletteEntry e = palette_[code & 7];
    return PaletteEntry{static_cast<std::uint8_t>(e.red ? 15 : 0), static_cast<std::uint8_t>(e.green ? 15 : 0),
                        static_cast<std::uint8_t>(e.blue ? 15 : 0)};
}

void Graphics::setWindow(int x1, int y1, int x2, int y2) {
    // Sorting before clamping keeps left <= right and top <= bottom. A window wholly off the
    // screen shrinks to its edge: x from 700 to 800 becomes column 639.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    window_.left = std::clamp(x1, 0, VRAM_WIDTH - 1);
    window_.right = std::clamp(x2, 0, VRAM_WIDTH - 1);
    window_.top = std::clamp(y1, 0, VRAM_HEIGHT - 1);
    window_.bottom = std::clamp(y2, 0, VRAM_HEIGHT - 1);
}

void Graphics::clear() {
    // The hook must run before the fill, while the picture is still there. One mark serves both
    // pages, and the wipe ignores the window.
    if (drawnSinceClear_ && clearHook_) clearHook_(clearHookContext_);
    drawnSinceClear_ = false;
    pages_[drawingPage_].fill(0);
    touch();
}

void Graphics::setPoint(int x, int y, int colour) {
    plot(pages_[drawingPage_], x, y, storedCode(colour));
    touch();
}

int Graphics::readPoint(int x, int y) const {
    // Reading is bounded by the screen, not by the drawing window.
    if (x < 0 || x >= VRAM_WIDTH || y < 0 || y >= VRAM_HEIGHT) return 0;
    return pages_[drawingPage_][static_cast<std::size_t>(y) * VRAM_WIDTH + x];
}

void Graphics::line(int x1, int y1, int x2, int y2, int colour) {
    Page& p = pages_[drawingPage_];
    const std::uint8_t code = storedCode(colour);
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    // Bresenham with dy held negative, so err balances both axes. From (0, 0) to (3, 1) it starts
    // at 2 and plots (0, 0), (1, 0), (2, 1), (3, 1).
    int err = dx + dy;
    for (;;) {
        plot(p, x1, y1, code);
        if (x1 == x2 && y1 == y2) break;
        // Both tests need the error from before either step, so that one pass can move diagonally.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
    // The stored code counts, not the colour passed in: 8 on an eight-colour display is stored as
    // 0 and leaves the mark alone.
    noteDrawing(colour);
}

void Graphics::box(int x1, int y1, int x2, int y2, int colour, bool filled) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    Page& p = pages_[drawingPage_];
    const std::uint8_t code = storedCode(colour);
    if (filled) {
        const int left = std::max(x1, window_.left), right = std::min(x2, window_.right);
        const int top = std::max(y1, window_.top), bottom = std::min(y2, window_.bottom);
        // Clipping can leave left beyond right; the fill must not run on such a reversed range.
        for (int y = top; y <= bottom && left <= right; ++y) {
            std::uint8_t* row = p.data() + static_cast<std::ptrdiff_t>(y) * VRAM_WIDTH;
            std::fill(row + left, row + right + 1, code);
        }
    } else {
        for (int x = x1; x <= x2; ++x) {
            plot(p, x, y1, code);
            plot(p, x, y2, code);
        }
        for (int y = y1; y <= y2; ++y) {
            plot(p, x1, y, code);
            plot(p, x2, y, code);
        }
    }
    noteDrawing(colour);
}

void Graphics::circle(int cx, int cy, int radius, int colour) {
    const bool inside = cx - radius >= window_.left && cx + radius <= window_.right && cy - radius >= window_.top &&
                        cy + radius <= window_.bottom;
    // Table drawing skips the window check for each pixel, so the whole outline has to fit first.
    if (!inside || radius < 0 || radius > TABLE_RADIUS_MOST) return circleClipped(cx, cy, radius, colour);
    // The common case: the whole outline inside the window, from its table.
    std::uint8_t* centre = pages_[drawingPage_].data() + static_cast<std::ptrdiff_t>(cy) * VRAM_WIDTH + cx;
    const std::uint8_t code = storedCode(colour);
    switch (radius) {
        case 0: plotTableCircle<0>(centre, code); break;
        case 1: plotTableCircle<1>(centre, code); break;
        case 2: plotTableCircle<2>(centre, code); break;
        case 3: plotTableCircle<3>(centre, code); break;
        case 4: plotTableCircle<4>(centre, code); break;
        default: plotTableCircle<5>(centre, code); break;
    }
    static_assert(TABLE_RADIUS_MOST == 5, "one case per table");
    noteDrawn(code);
}

void Graphics::circleClipped(int cx, int cy, int radius, int colour) {
    Page& p = pages_[drawingPage_];
    const std::uint8_t code = storedCode(colour);
    // Repeated mirror points just store the same code again.
    walkCircle(radius, [&](int x, int y) { mirror8(x, y, [&](int dx, int dy) { plot(p, cx + dx, cy + dy, code); }); });
    noteDrawing(colour);
}

}  // namespace machine
