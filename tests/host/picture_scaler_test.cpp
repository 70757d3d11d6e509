// Fitting the picture into a window and scaling it there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/picture/picture.h"
#include "host/picture/picture_scaler.h"

using host::Aspect;
using host::PictureLayout;

// The largest size of the shape is centred. For 1920 x 1080 the height decides: 1080 * 4 / 3 =
// 1440 wide, which leaves 480, so x is 240. For 800 x 1000 the width decides: 600 high, with 200
// above.
TEST(FitPicture, LetterboxesInTheChosenShape) {
    struct Case {
        int width, height;
        Aspect aspect;
        PictureLayout expected;
    };
    // Square takes the smaller whole factor of the two directions: 1300 / 640 and 900 / 400 both
    // give 2, so 1280 x 800 with margins of 10 and 50. In 600 x 300 the factor would be 0, so the
    // height is filled instead and the width is 300 * 640 / 400 = 480.
    const Case cases[] = {
        {640, 480, Aspect::FourThree, {0, 0, 640, 480}},
        {1280, 960, Aspect::FourThree, {0, 0, 1280, 960}},
        {1920, 1080, Aspect::FourThree, {240, 0, 1440, 1080}},
        {800, 1000, Aspect::FourThree, {0, 200, 800, 600}},
        {640, 400, Aspect::Square, {0, 0, 640, 400}},
        {1300, 900, Aspect::Square, {10, 50, 1280, 800}},  // whole multiples only
        {1000, 1000, Aspect::Square, {180, 300, 640, 400}},
        {600, 300, Aspect::Square, {60, 0, 480, 300}},  // smaller than one: keep the shape
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::fitPictureInPixels(c.width, c.height, c.aspect), c.expected) << c.width << "x" << c.height;
    }
}

TEST(PictureScaler, SamplesTheNearestSourcePixelAtEverySize) {
    std::vector<std::uint32_t> picture(host::PICTURE_WIDTH * host::PICTURE_HEIGHT);
    // Each pixel's value is its own position, so an output pixel tells where it came from: divided
    // by the width it gives the source row, and the remainder is the column.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint32_t>(i);
    struct Size {
        int width, height;
    };
    // Covers the same size, stretching in one direction only, uneven enlarging and, with 333 x
    // 211, shrinking.
    for (const Size size : {Size{640, 400}, Size{640, 480}, Size{1280, 960}, Size{1440, 1080}, Size{333, 211}}) {
        host::PictureScaler scaler;
        // Must come before scale(), which is given the pitch but no size.
        scaler.resize(size.width, size.height);
        // The pitch is in bytes: four for each pixel, and here 16 more at the end of each row.
        const int pitch = size.width * 4 + 16;  // rows need not be packed
        std::vector<std::uint8_t> out(static_cast<std::size_t>(pitch) * size.height);
        scaler.scale(picture, out.data(), pitch);
        // One before the first row, so that source row 0 passes the check for steps of at most 1.
        int previousRow = -1;
        for (int y = 0; y < size.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(out.data() + static_cast<std::size_t>(y) * pitch);
            const int sourceRow = static_cast<int>(row[0] / host::PICTURE_WIDTH);
            // The source row is the one under the centre of the output row, (y + 1/2) * 400 /
            // height, doubled to stay in integers. At height 480, y 2 gives 5 * 400 / 960 = 2 and
            // y 3 gives 7 * 400 / 960 = 2, so row 2 is shown twice.
            EXPECT_EQ(sourceRow, (2 * y + 1) * host::PICTURE_HEIGHT / (2 * size.height)) << size.width << " y" << y;
            // Rows go down in order and none is skipped when enlarging.
            EXPECT_GE(sourceRow, previousRow);
            // Shrinking has to leave rows out: 211 output rows cannot show 400.
            if (size.height >= host::PICTURE_HEIGHT) {
                EXPECT_LE(sourceRow - previousRow, 1);
            }
            previousRow = sourceRow;
            for (int x = 0; x < size.width; ++x) {
                const int sourceColumn = (2 * x + 1) * host::PICTURE_WIDTH / (2 * size.width);
                ASSERT_EQ(row[x], static_cast<std::uint32_t>(sourceRow * host::PICTURE_WIDTH + sourceColumn))
                    << size.width << "x" << size.height << " at " << x << "," << y;
            }
        }
        // The bottom row of the picture must be reached at each size, when shrinking too: at 211
        // rows the last gives 421 * 400 / 422 = 399.
        EXPECT_EQ(previousRow, host::PICTURE_HEIGHT - 1);
    }
}

// Scaling one area writes exactly the output pixels that show it, the same
// as scaling the whole picture would, and nothing else.
TEST(PictureScaler, ScalesOneAreaAsTheWholeWouldAndNothingMore) {
    std::vector<std::uint32_t> picture(host::PICTURE_WIDTH * host::PICTURE_HEIGHT);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint32_t>(i);
    // Cannot be mistaken for a scaled pixel, as the picture's values end at 255999.
    constexpr std::uint32_t UNTOUCHED = 0xDEADBEEFu;
    constexpr int MARGIN = 4;  // output pixels checked around the area
    struct Size {
        int width, height;
    };
    // The last area reaches past the picture's right and bottom edges, so its output has to be cut
    // off there. The single pixel at 1,1 may not show at all: at 333 x 211 the first two output
    // columns show source columns 0 and 2, so its output area is empty and nothing may be written.
    const host::PixelRect areas[] = {
        {0, 0, 16, 16}, {624, 384, 16, 16}, {1, 1, 1, 1}, {320, 0, 48, 400}, {0, 200, 640, 16}, {630, 390, 50, 50},
    };
    for (const Size size : {Size{640, 480}, Size{1280, 960}, Size{1000, 750}, Size{333, 211}}) {
        host::PictureScaler scaler;
        scaler.resize(size.width, size.height);
        const int pitch = size.width * 4;
        std::vector<std::uint32_t> whole(static_cast<std::size_t>(size.width) * size.height);
        // The reference also serves as a map: each value in it names the source pixel shown at
        // that place.
        scaler.scale(picture, reinterpret_cast<std::uint8_t*>(whole.data()), pitch);
        for (const host::PixelRect& source : areas) {
            std::vector<std::uint32_t> part(whole.size(), UNTOUCHED);
            // The area is given in picture pixels, while outputArea() below answers in output
            // pixels.
            scaler.scale(picture, reinterpret_cast<std::uint8_t*>(part.data()), pitch, source);
            const host::PixelRect area = scaler.outputArea(source);
            // Nothing written beyond the area...
            EXPECT_EQ(whole.size() - static_cast<std::size_t>(std::count(part.begin(), part.end(), UNTOUCHED)),
                      static_cast<std::size_t>(area.width) * area.height)
                << size.width << "x" << size.height;
            // ...and the area is every output pixel showing the source pixels.
            for (int y = std::max(area.y - MARGIN, 0); y < std::min(area.y + area.height + MARGIN, size.height); ++y) {
                // The loops go a little beyond the area to catch an outputArea() that is too
                // small, and stay within the output. Stray writes farther away are caught by the
                // count above.
                for (int x = std::max(area.x - MARGIN, 0); x < std::min(area.x + area.width + MARGIN, size.width);
                     ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * size.width + x;
                    const bool inside =
                        x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
                    const int sx = static_cast<int>(whole[i] % host::PICTURE_WIDTH);
                    const int sy = static_cast<int>(whole[i] / host::PICTURE_WIDTH);
                    const bool shows = sx >= source.x && sx < source.x + source.width && sy >= source.y &&
                                       sy < source.y + source.height;
                    // Fails both ways: for a pixel in the area that shows something else, and for
                    // one outside it that shows the source.
                    ASSERT_EQ(inside, shows) << size.width << "x" << size.height << " at " << x << "," << y;
                    ASSERT_EQ(part[i], inside ? whole[i] : UNTOUCHED)
                        << size.width << "x" << size.height << " at " << x << "," << y;
                }
            }
        }
    }
}

// The factors across and down are chosen separately. In 3840 x 2160 at most 6 x 5 fit; 4 x 5 gives
// 2560 / 2000 = 1.28, nearer to 4:3 than 5 x 5 with 1.6. In 1920 x 1080 both 1 x 1 and 2 x 2 have
// the ratio 1.6, and the larger is taken.
TEST(FitPicture, IntegerScalingTakesWholeMultiplesInTheShapeAsCloseAsTheyAllow) {
    struct Case {
        int width, height;
        Aspect aspect;
        PictureLayout expected;
    };
    const Case cases[] = {
        {1920, 1080, Aspect::FourThree, {320, 140, 1280, 800}},   // 2 x 2: the nearest to 4:3 that fits
        {2560, 1440, Aspect::FourThree, {320, 120, 1920, 1200}},  // 3 x 3
        {3840, 2160, Aspect::FourThree, {640, 80, 2560, 2000}},   // 4 x 5
        {3200, 2400, Aspect::FourThree, {0, 0, 3200, 2400}},      // 5 x 6: 4:3 exactly
        {1920, 1080, Aspect::Square, {320, 140, 1280, 800}},     {1000, 450, Aspect::FourThree, {180, 25, 640, 400}},
        {600, 300, Aspect::FourThree, {100, 0, 400, 300}},  // not even one fits: the shape
    };
    for (const Case& c : cases) {
        const PictureLayout fit = host::fitPictureInPixels(c.width, c.height, c.aspect, host::Scaling::Integer);
        EXPECT_EQ(fit, c.expected) << c.width << "x" << c.height;
        // Below one output pixel for each picture pixel there is no whole multiple to check.
        if (fit.width < host::PICTURE_WIDTH || fit.height < host::PICTURE_HEIGHT) continue;
        // Every picture pixel is the same number of output pixels.
        host::PictureScaler scaler;
        scaler.resize(fit.width, fit.height);
        for (int x = 0; x < host::PICTURE_WIDTH; ++x) {
            // Asks for one column at a time: a total width that divides evenly would not show
            // columns of uneven width. For 3200 x 2400 each is 5 wide, and each row 6 high.
            ASSERT_EQ(scaler.outputArea({x, 0, 1, 1}).width, fit.width / host::PICTURE_WIDTH) << x;
        }
        for (int y = 0; y < host::PICTURE_HEIGHT; ++y) {
            ASSERT_EQ(scaler.outputArea({0, y, 1, 1}).height, fit.height / host::PICTURE_HEIGHT) << y;
        }
    }
}

namespace {

// The scaler must have been resized already, as the buffer takes its size from it. Rows are packed
// here, so the pitch is just four bytes a pixel.
std::vector<std::uint32_t> scaled(const host::PictureScaler& scaler, const std::vector<std::uint32_t>& picture) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(scaler.width()) * scaler.height());
    scaler.scale(picture, reinterpret_cast<std::uint8_t*>(out.data()), scaler.width() * 4);
    return out;
}

}  // namespace

// Sharp scaling: exact at whole multiples; elsewhere a pixel's inside keeps
// its colour and only one output pixel at an edge between two colours
// blends them; a changed area is redrawn wherever it shows.
TEST(PictureScaler, SmoothScalingBlendsOnlyAtEdgesAndRedrawsAChangedAreaWherever) {
    constexpr std::uint32_t DARK = 0xFF000000u, LIGHT = 0xFFFFFFFFu;
    std::vector<std::uint32_t> blocks(host::PICTURE_WIDTH * host::PICTURE_HEIGHT);
    for (int y = 0; y < host::PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < host::PICTURE_WIDTH; ++x) {
            // A chequerboard of 4 x 4 blocks, so there are edges both across and down.
            blocks[static_cast<std::size_t>(y * host::PICTURE_WIDTH + x)] = ((x / 4 + y / 4) % 2) ? LIGHT : DARK;
        }
    }
    for (const auto& [width, height] : {std::pair{640, 400}, std::pair{1280, 800}, std::pair{1920, 1200}}) {
        host::PictureScaler sharp, nearest;
        // The third argument turns the blending on; the other scaler leaves it out and takes
        // nearest pixels.
        sharp.resize(width, height, true);
        nearest.resize(width, height);
        EXPECT_TRUE(scaled(sharp, blocks) == scaled(nearest, blocks)) << width << "x" << height;
    }
    // 1280 x 960 is a mixed case: exactly 2 across but 2.4 down, so blending is expected in one
    // direction and not in the other. The other two sizes are uneven both ways.
    for (const auto& [width, height] : {std::pair{1440, 1080}, std::pair{1280, 960}, std::pair{1000, 750}}) {
        host::PictureScaler sharp;
        sharp.resize(width, height, true);
        // Stripes 3 pixels wide, then 3 tall: at most one output pixel
        // blends at each edge, across and down.
        for (const bool across : {true, false}) {
            // Edges run in one direction at a time, so a blended pixel can be put down to that
            // direction. Even at 1000 wide a stripe is 3 * 1.5625, about 4.7 output pixels, which
            // keeps the blends of neighbouring edges apart.
            std::vector<std::uint32_t> stripes(blocks.size());
            for (std::size_t i = 0; i < stripes.size(); ++i) {
                const int at =
                    across ? static_cast<int>(i % host::PICTURE_WIDTH) : static_cast<int>(i / host::PICTURE_WIDTH);
                stripes[i] = (at / 3) % 2 ? LIGHT : DARK;
            }
            const std::vector<std::uint32_t> striped = scaled(sharp, stripes);
            auto blended = [&](int x, int y) {
                // The source has two colours only, so a third one in the output must come from
                // mixing them.
                const std::uint32_t c = striped[static_cast<std::size_t>(y) * width + x];
                return c != DARK && c != LIGHT;
            };
            int blends = 0;
            // Starts at 1 in the direction being looked at, because the check compares with the
            // pixel before.
            for (int y = across ? 0 : 1; y < height; ++y) {
                for (int x = across ? 1 : 0; x < width; ++x) {
                    if (!blended(x, y)) continue;
                    ++blends;
                    ASSERT_FALSE(across ? blended(x - 1, y) : blended(x, y - 1))
                        << "two blended side by side at " << x << "," << y << " (" << width << "x" << height << ")";
                }
            }
            // Where the size is no whole multiple some blend: the edges
            // fall where they should, between output pixels.
            const bool whole = across ? width % host::PICTURE_WIDTH == 0 : height % host::PICTURE_HEIGHT == 0;
            // Without this, a scaler that never blends would pass the check above at the uneven
            // sizes.
            EXPECT_EQ(blends > 0, !whole) << width << "x" << height << (across ? " across" : " down");
        }
        const std::vector<std::uint32_t> out = scaled(sharp, blocks);

        // One pixel changed: outside its area nothing differs from before.
        for (const host::PixelRect source : {host::PixelRect{0, 0, 1, 1}, host::PixelRect{321, 203, 1, 1},
                                             host::PixelRect{639, 399, 1, 1}, host::PixelRect{100, 50, 37, 9}}) {
            std::vector<std::uint32_t> changed = blocks;
            for (int y = source.y; y < source.y + source.height; ++y) {
                for (int x = source.x; x < source.x + source.width; ++x) {
                    // Neither of the two block colours, so it also alters the blended pixels at
                    // the border of the changed area.
                    changed[static_cast<std::size_t>(y * host::PICTURE_WIDTH + x)] = 0xFF123456u;
                }
            }
            std::vector<std::uint32_t> part = out;
            // Draws over the old output and must end up the same as a full redraw. That needs the
            // redrawn area to take in the edge pixels in which the changed colour is mixed with
            // its neighbours; leaving those out would keep stale blends around it.
            sharp.scale(changed, reinterpret_cast<std::uint8_t*>(part.data()), width * 4, source);
            ASSERT_TRUE(part == scaled(sharp, changed)) << source.x << "," << source.y << " at " << width;
        }
    }
}
