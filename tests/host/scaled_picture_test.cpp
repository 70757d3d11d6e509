// The picture as the window, the page and sixel show it: letterboxed in the
// output, and drawn again only where it changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/picture/picture.h"
#include "host/picture/scaled_picture.h"

namespace {

constexpr std::uint32_t BLACK = 0xFF000000u;
constexpr std::uint32_t RED = 0xFFFF0000u;

struct Drawn {
    explicit Drawn(const host::ScaledPicture& scaled)
        : width(scaled.layout().width),
          pixels(static_cast<std::size_t>(scaled.layout().width) * scaled.layout().height, 0) {}
    std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(pixels.data()); }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    int width;
    std::vector<std::uint32_t> pixels;
};

TEST(ScaledPicture, TheLetterboxIsWhatThePictureLeaves) {
    struct Case {
        int width, height;
        host::Aspect aspect;
        std::vector<host::PixelRect> bars;
    };
    const Case cases[] = {
        {640, 480, host::Aspect::FourThree, {}},
        {1000, 600, host::Aspect::FourThree, {{0, 0, 100, 600}, {900, 0, 100, 600}}},
        {640, 500, host::Aspect::Square, {{0, 0, 640, 50}, {0, 450, 640, 50}}},
    };
    for (const Case& c : cases) {
        host::ScaledPicture scaled;
        scaled.fit(c.width, c.height, c.aspect);
        EXPECT_EQ(scaled.bars(), c.bars) << c.width << "x" << c.height;
    }
}

TEST(ScaledPicture, DrawsTheWholeFirstThenOnlyWhatChanged) {
    host::ScaledPicture scaled;
    scaled.fit(1280, 960, host::Aspect::FourThree);  // twice as wide, 2.4 times as tall
    Drawn drawn(scaled);
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(host::PICTURE_WIDTH) * host::PICTURE_HEIGHT, BLACK);
    const int pitch = drawn.width * 4;

    long long covered = 0;
    for (const host::PixelRect& area : scaled.update(picture, {}, drawn.bytes(), pitch)) {
        covered += static_cast<long long>(area.width) * area.height;
    }
    EXPECT_EQ(covered, 1280LL * 960);
    EXPECT_EQ(drawn.at(1279, 959), BLACK);

    EXPECT_TRUE(scaled.update(picture, {}, drawn.bytes(), pitch).empty());
    EXPECT_FALSE(scaled.changed());

    picture[200 * host::PICTURE_WIDTH + 320] = RED;
    const std::vector<host::PixelRect> areas = scaled.update(picture, {}, drawn.bytes(), pitch);
    ASSERT_EQ(areas.size(), 1u);
    const host::PixelRect& area = areas[0];
    EXPECT_LE(area.x, 640);
    EXPECT_GE(area.x + area.width, 642);
    EXPECT_LE(area.y, 480);
    EXPECT_GE(area.y + area.height, 482);
    EXPECT_LT(static_cast<long long>(area.width) * area.height, 1280LL * 960 / 100);
    EXPECT_EQ(drawn.at(640, 480), RED);
    EXPECT_EQ(drawn.at(641, 481), RED);
    EXPECT_EQ(drawn.at(642, 480), BLACK);

    // A new size draws it all again.
    scaled.fit(1280, 960, host::Aspect::FourThree);
    EXPECT_GT(scaled.update(picture, {}, drawn.bytes(), pitch).size(), 0u);
}

// A change smaller than a pixel of the output shows nowhere, but is still a
// change (sixel sends a whole image for it when it cannot place blocks).
TEST(ScaledPicture, AChangeTooSmallToShowIsStillAChange) {
    host::ScaledPicture scaled;
    scaled.resize(16, 10);
    Drawn drawn(scaled);
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(host::PICTURE_WIDTH) * host::PICTURE_HEIGHT, BLACK);
    scaled.update(picture, {}, drawn.bytes(), drawn.width * 4);
    picture[0] = RED;  // column 0 and row 0 are between the samples
    EXPECT_TRUE(scaled.update(picture, {}, drawn.bytes(), drawn.width * 4).empty());
    EXPECT_TRUE(scaled.changed());
}

}  // namespace
