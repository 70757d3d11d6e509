// Finding what changed between pictures, in merged tiles.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/picture/picture.h"
#include "host/picture/picture_diff.h"

using host::PixelRect;

namespace {

constexpr int W = host::PICTURE_WIDTH;
constexpr int H = host::PICTURE_HEIGHT;
// The expected rectangles use this for heights too, so they hold only while tiles are square. Some
// also have plain numbers such as 32 and 288, which suit a tile of 16.
constexpr int T = host::PictureDiff::TILE_WIDTH;

struct Dot {
    int x, y;
};

}  // namespace

// With nothing to compare against, the answer is one rectangle over the whole picture. forget()
// brings that state back, although the picture passed afterwards is unchanged.
TEST(PictureDiff, FirstAndForgottenPicturesAreWhollyNew) {
    host::PictureDiff diff;
    std::vector<std::uint32_t> picture(W * H, 0xFF000000u);
    EXPECT_EQ(diff.update(picture), (std::vector<PixelRect>{{0, 0, W, H}}));
    EXPECT_TRUE(diff.update(picture).empty());
    diff.forget();
    EXPECT_EQ(diff.update(picture), (std::vector<PixelRect>{{0, 0, W, H}}));
}

TEST(PictureDiff, ReportsTheChangedTilesMerged) {
    struct Case {
        const char* name;
        std::vector<Dot> dots;
        std::vector<PixelRect> expected;
    };
    // A dot stands for its whole tile: x 40 is in tile 2, which starts at 32, and 300 is in tile
    // 18, which starts at 288. In the column case the rows 3, 20 and 40 are in tiles 0, 1 and 2,
    // so one rectangle three tiles high comes out.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"first pixel", {{0, 0}}, {{0, 0, T, T}}},
        {"last pixel", {{W - 1, H - 1}}, {{W - T, H - T, T, T}}},
        {"both sides of a tile edge", {{T - 1, 5}, {T, 5}}, {{0, 0, 2 * T, T}}},
        {"a column of tiles", {{40, 3}, {40, 20}, {40, 40}}, {{32, 0, T, 3 * T}}},
        {"apart", {{5, 5}, {300, 300}}, {{0, 0, T, T}, {288, 288, T, T}}},
        // An L: the wide run below does not join the narrow one above.
        {"an L", {{5, 5}, {5, 20}, {20, 20}}, {{0, 0, T, T}, {0, T, 2 * T, T}}},
    };
    for (const Case& c : cases) {
        host::PictureDiff diff;
        std::vector<std::uint32_t> picture(W * H, 0xFF000000u);
        // The result, the whole picture, is ignored; the call is needed so that the next update
        // has something to compare with.
        diff.update(picture);
        for (const Dot& d : c.dots) picture[static_cast<std::size_t>(d.y) * W + d.x] = 0xFFFF0000u;
        EXPECT_EQ(diff.update(picture), c.expected) << c.name;
        // And the change is remembered: the same picture again is no change.
        EXPECT_TRUE(diff.update(picture).empty()) << c.name;
    }
}

// 640 by 400 pixels is 40 by 25 tiles, so the full-width runs of all 25 tile rows must join into
// one.
TEST(PictureDiff, AWhollyChangedPictureIsOneRectangle) {
    host::PictureDiff diff;
    std::vector<std::uint32_t> picture(W * H, 0xFF000000u);
    diff.update(picture);
    std::fill(picture.begin(), picture.end(), 0xFFFFFFFFu);
    EXPECT_EQ(diff.update(picture), (std::vector<PixelRect>{{0, 0, W, H}}));
}

// Row 100 differs too but is not flagged, so it goes unreported. The flags are the caller's
// promise: a 0 for a row that did change hides that change.
TEST(PictureDiff, ComparesOnlyTheRowsThatMayDiffer) {
    host::PictureDiff diff;
    std::vector<std::uint32_t> picture(W * H, 0xFF000000u);
    diff.update(picture);
    picture[static_cast<std::size_t>(100) * W + 50] = 0xFFFF0000u;
    picture[static_cast<std::size_t>(300) * W + 50] = 0xFFFF0000u;
    std::vector<std::uint8_t> rows(H, 0);
    rows[300] = 1;
    EXPECT_EQ(diff.update(picture, rows), (std::vector<PixelRect>{{48, 288, T, T}}));
}

TEST(PictureDiff, NearbyPiecesAreJoined) {
    struct Case {
        const char* name;
        std::vector<PixelRect> rects;
        std::vector<PixelRect> expected;
    };
    // What matters is how much the joined rectangle would cover that no piece does. The close pair
    // joins to 22 x 10 = 220 pixels for 200, 20 more; the corner pair would take 60 x 60 = 3600
    // for the 2800 it covers, 800 more, and stays apart with the 100 passed below. In the chain
    // each join adds 16.
    const Case cases[] = {
        {"close: one", {{0, 0, 10, 10}, {12, 0, 10, 10}}, {{0, 0, 22, 10}}},
        {"far apart: two", {{0, 0, 10, 10}, {300, 300, 10, 10}}, {{0, 0, 10, 10}, {300, 300, 10, 10}}},
        {"mostly overlapping: one", {{0, 0, 40, 40}, {5, 5, 40, 40}}, {{0, 0, 45, 45}}},
        {"corners overlapping: two", {{0, 0, 40, 40}, {20, 20, 40, 40}}, {{0, 0, 40, 40}, {20, 20, 40, 40}}},
        {"a chain: one", {{0, 0, 8, 8}, {10, 0, 8, 8}, {20, 0, 8, 8}}, {{0, 0, 28, 8}}},
    };
    for (const Case& c : cases) {
        // A copy, because the pieces are joined in place.
        std::vector<PixelRect> rects = c.rects;
        host::mergeNearbyRects(rects, 100);
        EXPECT_EQ(rects, c.expected) << c.name;
    }
}

// A run grows down only while the row below holds exactly that run.
TEST(PictureDiff, SetFlagsBecomeRunsGrownDownwards) {
    // clang-format off
    std::vector<std::uint8_t> flags = {
        1, 1, 0, 1,
        1, 1, 0, 1,
        1, 1, 1, 0,
        0, 0, 0, 0,
    };
    // clang-format on
    std::vector<PixelRect> rects = {{9, 9, 9, 9}};
    // The vector goes in with an old rectangle, which must be gone afterwards: the result replaces
    // the content and is not added to it. The 4 is the number of flags in a row, and the
    // rectangles count flags, not pixels.
    host::flagsToRects(flags, 4, rects);
    // Rows 0 and 1 hold the same runs, so both grow to height 2. The run in row 2 is three wide,
    // not two, so it starts a rectangle of its own.
    EXPECT_EQ(rects, (std::vector<PixelRect>{{0, 0, 2, 2}, {3, 0, 1, 2}, {0, 2, 3, 1}}));
}
