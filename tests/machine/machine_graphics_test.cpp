// The graphics VRAM and its drawing primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "machine/graphics.h"

namespace {

using machine::Graphics;
using machine::VRAM_HEIGHT;
using machine::VRAM_WIDTH;

struct Pixel {
    int x;
    int y;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// Scanning row by row gives the list in order of y, then x. Tests compare whole lists, so any
// expected list must have the same order. Colour is lost: any value but 0 counts as lit.
std::vector<Pixel> litPixels(const Graphics& g, int page = 0) {
    std::vector<Pixel> out;
    const auto& p = g.page(page);
    for (int y = 0; y < VRAM_HEIGHT; ++y) {
        for (int x = 0; x < VRAM_WIDTH; ++x) {
            if (p[y * VRAM_WIDTH + x] != 0) out.push_back({x, y});
        }
    }
    return out;
}

bool pageBlank(const Graphics& g, int page = 0) {
    const auto& p = g.page(page);
    return std::all_of(p.begin(), p.end(), [](std::uint8_t v) { return v == 0; });
}

// The edges are inclusive and start inside out, so the first pixel sets all four. With no pixels,
// left stays greater than right.
struct Bounds {
    int left = VRAM_WIDTH, top = VRAM_HEIGHT, right = -1, bottom = -1;
};

Bounds boundsOf(const std::vector<Pixel>& pixels) {
    Bounds b;
    for (const Pixel& p : pixels) {
        b.left = std::min(b.left, p.x);
        b.right = std::max(b.right, p.x);
        b.top = std::min(b.top, p.y);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

}  // namespace

// An erase is the same circle in colour 0, so it has to visit the very pixels the drawing did.
// Where circles overlap, the first erase clears the shared pixels and later ones leave them at 0,
// which is why the order doesn't matter.
TEST(GraphicsCircle, EraseRemovesEveryPixelOfManyOverlappingCircles) {
    Graphics g;
    std::mt19937 random(12345);
    // Both ends are inclusive, and centres up to 20 pixels off the page bring clipped circles into
    // the test.
    std::uniform_int_distribution<int> xs(-20, VRAM_WIDTH + 20), ys(-20, VRAM_HEIGHT + 20), radii(0, 40);
    struct Circle {
        int x, y, r, colour;
    };
    std::vector<Circle> circles;
    for (int i = 0; i < 3000; ++i) {
        // Crowded into a corner as well as spread out, so circles overlap a lot.
        const bool crowded = i % 3 == 0;
        // The remainder keeps its sign, so crowded centres run from -20 to 59 and still cross the
        // edge. Colours run from 1 to 15, never the erasing 0.
        circles.push_back({crowded ? xs(random) % 60 : xs(random), crowded ? ys(random) % 60 : ys(random),
                           radii(random), 1 + i % 15});
        g.circle(circles.back().x, circles.back().y, circles.back().r, circles.back().colour);
    }
    // Without this check, a circle that drew nothing would pass the test.
    EXPECT_FALSE(pageBlank(g));
    // Erase in a different order from the drawing.
    std::shuffle(circles.begin(), circles.end(), random);
    for (const Circle& c : circles) g.circle(c.x, c.y, c.r, 0);
    EXPECT_TRUE(pageBlank(g));
}

TEST(GraphicsCircle, ReachesExactlyRadiusFromTheCentre) {
    struct Case {
        int x, y, r;
        Bounds expected;
    };
    const Case cases[] = {
        {6, 6, 5, {1, 1, 11, 11}},
        {633, 393, 5, {628, 388, 638, 398}},
        {320, 200, 1, {319, 199, 321, 201}},
        {100, 50, 37, {63, 13, 137, 87}},
    };
    for (const Case& c : cases) {
        Graphics g;
        g.circle(c.x, c.y, c.r, 7);
        const Bounds b = boundsOf(litPixels(g));
        EXPECT_EQ(b.left, c.expected.left) << c.x << "," << c.y << " r" << c.r;
        EXPECT_EQ(b.top, c.expected.top) << c.x << "," << c.y << " r" << c.r;
        EXPECT_EQ(b.right, c.expected.right) << c.x << "," << c.y << " r" << c.r;
        EXPECT_EQ(b.bottom, c.expected.bottom) << c.x << "," << c.y << " r" << c.r;
    }
}

TEST(GraphicsCircle, RadiusZeroIsTheCentrePixel) {
    Graphics g;
    g.circle(10, 20, 0, 9);
    EXPECT_EQ(litPixels(g), (std::vector<Pixel>{{10, 20}}));
    EXPECT_EQ(g.readPoint(10, 20), 9);
    g.circle(10, 20, 0, 0);
    EXPECT_TRUE(pageBlank(g));
}

// The centre (320, 200) and radii up to 60 keep the ring within 260 to 380 across and 140 to 260
// down, so no edge cuts off a mirror image or a neighbour.
TEST(GraphicsCircle, IsAThinSymmetricClosedRing) {
    for (int r = 1; r <= 60; ++r) {
        Graphics g;
        const int cx = 320, cy = 200;
        g.circle(cx, cy, r, 15);
        const std::vector<Pixel> pixels = litPixels(g);
        for (const Pixel& p : pixels) {
            const int dx = p.x - cx, dy = p.y - cy;
            // The distance is taken from the ideal radius, so a stray pixel inside the ring fails
            // as well as one outside.
            EXPECT_LE(std::abs(std::hypot(dx, dy) - r), 0.75) << "r" << r;
            // Mirror images in both axes and the diagonal are lit too.
            EXPECT_NE(g.readPoint(cx - dx, cy + dy), 0);
            EXPECT_NE(g.readPoint(cx + dx, cy - dy), 0);
            // Swapping dx and dy mirrors in the diagonal. As each lit pixel is checked in turn,
            // this and the two axis mirrors together tie all eight octants to each other.
            EXPECT_NE(g.readPoint(cx + dy, cy + dx), 0);
            // Every pixel touches at least two others: the outline has no ends.
            int neighbours = 0;
            for (int ny = -1; ny <= 1; ++ny)
                for (int nx = -1; nx <= 1; ++nx)
                    if ((nx || ny) && g.readPoint(p.x + nx, p.y + ny)) ++neighbours;
            EXPECT_GE(neighbours, 2) << "r" << r;
        }
        // Nothing inside the ring.
        EXPECT_EQ(g.readPoint(cx, cy), 0);
    }
}

TEST(GraphicsCircle, ClipsToTheDrawingWindowWithoutWrapping) {
    // The clipped circle is exactly the on-window part of the same circle
    // drawn in the open.
    struct Case {
        int x, y, r;
        machine::DrawingWindow window;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 10, {}},
        {639, 399, 12, {}},
        {-5, 200, 8, {}},
        {320, 405, 9, {}},
        {700, -30, 100, {}},
        {100, 100, 20, {90, 95, 200, 300}},
    };
    // clang-format on
    for (const Case& c : cases) {
        Graphics reference;
        // The reference centre is (300, 150). Even the largest radius here, 100, spans only 200 to
        // 400 by 50 to 250, so the reference is never clipped.
        const int shift = 300;  // move the centre well inside a larger field
        Graphics g;
        g.setWindow(c.window.left, c.window.top, c.window.right, c.window.bottom);
        g.circle(c.x, c.y, c.r, 5);
        std::vector<Pixel> expected;
        // The open circle, pixel by pixel, from a drawing around (shift, shift/2).
        reference.circle(shift, shift / 2, c.r, 5);
        for (const Pixel& p : litPixels(reference)) {
            // Moves a reference pixel to the tested centre. For the circle at (-5, 200), x 308
            // becomes 3 and is kept, while x 292 becomes -13 and is dropped.
            const int x = p.x - shift + c.x, y = p.y - shift / 2 + c.y;
            if (x >= c.window.left && x <= c.window.right && y >= c.window.top && y <= c.window.bottom)
                expected.push_back({x, y});
        }
        std::sort(expected.begin(), expected.end(),
                  [](const Pixel& a, const Pixel& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        // Equality of the whole lists also catches pixels wrapped round to the opposite edge,
        // which would appear as extras.
        EXPECT_EQ(litPixels(g), expected) << c.x << "," << c.y << " r" << c.r;
    }
}

// The tables draw the pixels the general path draws, for every radius they
// hold and one beyond, at the window's edges (outline touching the edge,
// one pixel over it, centre on it), inside a smaller window too, over a
// page that already holds other colours.
TEST(GraphicsCircle, TablesDrawWhatTheGeneralPathDraws) {
    const machine::DrawingWindow windows[] = {{}, {50, 40, 300, 200}};
    for (const machine::DrawingWindow& w : windows) {
        for (int r = 0; r <= 6; ++r) {
            // With left 50, right 300 and radius 5 the centres are 50, 54, 55, 56, 175, 294, 295,
            // 296 and 300. At 54 the outline reaches 49, one pixel over; at 55 it touches 50. For
            // radius 0, left + r - 1 puts the centre itself outside the window.
            const int xs[] = {w.left,          w.left + r - 1, w.left + r,      w.left + r + 1, (w.left + w.right) / 2,
                              w.right - r - 1, w.right - r,    w.right - r + 1, w.right};
            const int ys[] = {w.top,         w.top + r - 1,          w.top + r,
                              w.top + r + 1, (w.top + w.bottom) / 2, w.bottom - r - 1,
                              w.bottom - r,  w.bottom - r + 1,       w.bottom};
            for (int x : xs) {
                for (int y : ys) {
                    Graphics table, general;
                    for (Graphics* g : {&table, &general}) {
                        // The fill comes before the window is set because boxes are clipped too:
                        // the other way round, the page outside the smaller window would stay 0.
                        g->box(0, 0, VRAM_WIDTH - 1, VRAM_HEIGHT - 1, 9, true);
                        g->setWindow(w.left, w.top, w.right, w.bottom);
                    }
                    table.circle(x, y, r, 4);
                    general.circleClipped(x, y, r, 4);
                    ASSERT_TRUE(table.page(0) == general.page(0)) << "r" << r << " at " << x << "," << y;
                    // And the erase takes exactly those pixels back.
                    table.circle(x, y, r, 9);
                    // Filling the window with 9 wipes the clipped circle, so this page is solid 9
                    // again and the erased table page must equal it.
                    general.box(0, 0, VRAM_WIDTH - 1, VRAM_HEIGHT - 1, 9, true);
                    ASSERT_TRUE(table.page(0) == general.page(0)) << "erase r" << r << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(GraphicsDrawing, FilledBoxStaysInsideTheWindow) {
    Graphics g;
    g.setWindow(10, 20, 30, 40);
    g.box(-100, -100, 1000, 1000, 3, true);
    const Bounds b = boundsOf(litPixels(g));
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, 20);
    EXPECT_EQ(b.right, 30);
    EXPECT_EQ(b.bottom, 40);
    // Both edges belong to the window, so each side is 30 - 10 + 1 = 21 pixels.
    EXPECT_EQ(litPixels(g).size(), 21u * 21u);
}

TEST(GraphicsDrawing, DrawsOnTheDrawingPageOnly) {
    Graphics g;
    g.setPages(1, 0);
    g.circle(50, 50, 5, 2);
    EXPECT_TRUE(pageBlank(g, 0));
    EXPECT_FALSE(pageBlank(g, 1));
    // The clear acts on the drawing page as well, here page 1.
    g.clear();
    EXPECT_TRUE(pageBlank(g, 1));
}

// Only the low three bits of a colour survive: 15 becomes 7, 8 becomes 0 and 12 becomes 4. Asking
// for sixteen-colour mode has no effect either.
TEST(GraphicsPaletteSize, EightColoursHaveNoFourthPlane) {
    Graphics eight(machine::PaletteSize::Eight);
    eight.setSixteenColourMode(true);
    EXPECT_FALSE(eight.sixteenColourMode());
    eight.setPoint(0, 0, 15);
    EXPECT_EQ(eight.readPoint(0, 0), 7);
    eight.circle(100, 100, 4, 8);
    EXPECT_EQ(litPixels(eight).size(), 1u);  // colour 8 drew black: pixel (0, 0) only
    eight.circle(100, 100, 4, 12);
    // The rightmost pixel of the circle, 100 + 4.
    EXPECT_EQ(eight.readPoint(104, 100), 4);

    Graphics sixteen;
    sixteen.setSixteenColourMode(true);
    EXPECT_TRUE(sixteen.sixteenColourMode());
    sixteen.setPoint(0, 0, 15);
    EXPECT_EQ(sixteen.readPoint(0, 0), 15);
}

TEST(GraphicsPaletteSize, DigitalModeShowsComponentsFullyOnOrOff) {
    Graphics g;
    // In digital mode the 10 is shown as 15, as any non-zero red would be.
    g.setPalette(4, {10, 0, 0});
    g.setPalette(12, {3, 3, 3});
    EXPECT_EQ(g.shownColour(12), (machine::PaletteEntry{15, 0, 0}));  // code 12 as 4, full red
    g.setSixteenColourMode(true);
    // The entry set earlier in digital mode was stored unchanged, and the mode switch brings it
    // out.
    EXPECT_EQ(g.shownColour(12), (machine::PaletteEntry{3, 3, 3}));
}

TEST(GraphicsClearHook, RunsOnlyBeforeAClearThatFollowsVisibleDrawing) {
    Graphics g;
    int calls = 0;
    // The lambda captures nothing, so it converts to a plain function pointer; the counter reaches
    // it through the context pointer.
    g.setClearHook([](void* context) { ++*static_cast<int*>(context); }, &calls);
    g.clear();
    g.circle(10, 10, 3, 0);  // erasing draws nothing visible
    g.box(0, 0, 639, 399, 0, true);
    g.clear();
    EXPECT_EQ(calls, 0);
    g.circle(10, 10, 3, 6);
    g.clear();
    // The clear before it used up the visible drawing, so this one must not call the hook and the
    // count stays at 1.
    g.clear();
    EXPECT_EQ(calls, 1);
    // A null hook turns the callback off: the visible circle and clear that follow leave the count
    // alone.
    g.setClearHook(nullptr, nullptr);
    g.circle(10, 10, 3, 6);
    g.clear();
    EXPECT_EQ(calls, 1);
}
