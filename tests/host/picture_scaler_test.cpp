// Fitting the picture into a window and scaling it there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/picture/picture.h"
#include "host/picture/picture_scaler.h"

using host::Aspect;
using host::PictureLayout;

TEST(FitPicture, LetterboxesInTheChosenShape) {
    struct Case {
        int width, height;
        Aspect aspect;
        PictureLayout expected;
    };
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
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint32_t>(i);
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{640, 400}, Size{640, 480}, Size{1280, 960}, Size{1440, 1080}, Size{333, 211}}) {
        host::PictureScaler scaler;
        scaler.resize(size.width, size.height);
        const int pitch = size.width * 4 + 16;  // rows need not be packed
        std::vector<std::uint8_t> out(static_cast<std::size_t>(pitch) * size.height);
        scaler.scale(picture, out.data(), pitch);
        int previousRow = -1;
        for (int y = 0; y < size.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(out.data() + static_cast<std::size_t>(y) * pitch);
            const int sourceRow = static_cast<int>(row[0] / host::PICTURE_WIDTH);
            EXPECT_EQ(sourceRow, (2 * y + 1) * host::PICTURE_HEIGHT / (2 * size.height)) << size.width << " y" << y;
            // Rows go down in order and none is skipped when enlarging.
            EXPECT_GE(sourceRow, previousRow);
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
        EXPECT_EQ(previousRow, host::PICTURE_HEIGHT - 1);
    }
}

// Scaling one area writes exactly the output pixels that show it, the same
// as scaling the whole picture would, and nothing else.
TEST(PictureScaler, ScalesOneAreaAsTheWholeWouldAndNothingMore) {
    std::vector<std::uint32_t> picture(host::PICTURE_WIDTH * host::PICTURE_HEIGHT);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint32_t>(i);
    constexpr std::uint32_t UNTOUCHED = 0xDEADBEEFu;
    constexpr int MARGIN = 4;  // output pixels checked around the area
    struct Size {
        int width, height;
    };
    const host::PixelRect areas[] = {
        {0, 0, 16, 16}, {624, 384, 16, 16}, {1, 1, 1, 1}, {320, 0, 48, 400}, {0, 200, 640, 16}, {630, 390, 50, 50},
    };
    for (const Size size : {Size{640, 480}, Size{1280, 960}, Size{1000, 750}, Size{333, 211}}) {
        host::PictureScaler scaler;
        scaler.resize(size.width, size.height);
        const int pitch = size.width * 4;
        std::vector<std::uint32_t> whole(static_cast<std::size_t>(size.width) * size.height);
        scaler.scale(picture, reinterpret_cast<std::uint8_t*>(whole.data()), pitch);
        for (const host::PixelRect& source : areas) {
            std::vector<std::uint32_t> part(whole.size(), UNTOUCHED);
            scaler.scale(picture, reinterpret_cast<std::uint8_t*>(part.data()), pitch, source);
            const host::PixelRect area = scaler.outputArea(source);
            // Nothing written beyond the area...
            EXPECT_EQ(whole.size() - static_cast<std::size_t>(std::count(part.begin(), part.end(), UNTOUCHED)),
                      static_cast<std::size_t>(area.width) * area.height)
                << size.width << "x" << size.height;
            // ...and the area is every output pixel showing the source pixels.
            for (int y = std::max(area.y - MARGIN, 0); y < std::min(area.y + area.height + MARGIN, size.height); ++y) {
                for (int x = std::max(area.x - MARGIN, 0); x < std::min(area.x + area.width + MARGIN, size.width);
                     ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * size.width + x;
                    const bool inside =
                        x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
                    const int sx = static_cast<int>(whole[i] % host::PICTURE_WIDTH);
                    const int sy = static_cast<int>(whole[i] / host::PICTURE_WIDTH);
                    const bool shows = sx >= source.x && sx < source.x + source.width && sy >= source.y &&
                                       sy < source.y + source.height;
                    ASSERT_EQ(inside, shows) << size.width << "x" << size.height << " at " << x << "," << y;
                    ASSERT_EQ(part[i], inside ? whole[i] : UNTOUCHED)
                        << size.width << "x" << size.height << " at " << x << "," << y;
                }
            }
        }
    }
}
