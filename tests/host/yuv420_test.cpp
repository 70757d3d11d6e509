// The palette-to-yuv420p conversion for MP4 against BT.601's formula worked
// out by hand and in floating point, and the changed blocks both video
// encoders convert.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "host/record/changed_blocks.h"
#include "host/record/yuv420.h"

namespace {

struct Planes {
    int width, height, chromaWidth, chromaHeight;
    std::vector<std::uint8_t> y, cb, cr;
    Planes(int w, int h)
        : width(w),
          height(h),
          chromaWidth((w + 1) / 2),
          chromaHeight((h + 1) / 2),
          y(static_cast<std::size_t>(w) * h, 0xAA),
          cb(static_cast<std::size_t>(chromaWidth) * chromaHeight, 0xAA),
          cr(cb) {}
    std::uint8_t* data[3] = {};
    int strides[3] = {};
    std::uint8_t* const* pointers() {
        data[0] = y.data(), data[1] = cb.data(), data[2] = cr.data();
        strides[0] = width, strides[1] = strides[2] = chromaWidth;
        return data;
    }
};

Planes converted(host::Yuv420Converter& converter, const std::vector<std::uint8_t>& picture, int width, int height,
                 int scale) {
    Planes out(width * scale, height * scale);
    converter.convert(picture.data(), width, height, scale, 0, 0, width, height, out.pointers(), out.strides);
    return out;
}

// Colours and 2 x 2 blocks done by hand from Y = 16 + (65.481 R + 128.553 G
// + 24.966 B) / 255, Cb = 128 + (-37.797 R - 74.203 G + 112 B) / 255, Cr =
// 128 + (112 R - 93.786 G - 18.214 B) / 255; a block's chroma is the mean
// of its four pixels', rounded once.
TEST(Yuv420, ColoursAndBlocksWorkedOutByHand) {
    constexpr std::uint32_t BLACK = 0xFF000000, WHITE = 0xFFFFFFFF, RED = 0xFFFF0000, GREEN = 0xFF00FF00,
                            BLUE = 0xFF0000FF, GREY = 0xFF888888, CYAN = 0xFF00FFFF, YELLOW = 0xFFFFFF00;
    struct Case {
        std::uint32_t colours[4];  // top left, top right, bottom left, bottom right
        std::uint8_t y[4], cb, cr;
    };
    const Case cases[] = {
        {{BLACK, BLACK, BLACK, BLACK}, {16, 16, 16, 16}, 128, 128},
        {{WHITE, GREY, WHITE, GREY}, {235, 133, 235, 133}, 128, 128},
        // Red 81.481, 90.203, 240; blue 40.966, 240, 109.786.
        {{RED, RED, RED, RED}, {81, 81, 81, 81}, 90, 240},
        {{BLUE, BLUE, BLUE, BLUE}, {41, 41, 41, 41}, 240, 110},
        // (128 + 128 + 90.203 + 240) / 4 = 146.551; (128 + 128 + 240 + 109.786) / 4 = 151.447.
        {{BLACK, WHITE, RED, BLUE}, {16, 235, 81, 41}, 147, 151},
        // Green 144.553, 53.797, 34.214: the mean of red and green, 72.000 and 137.107.
        {{RED, GREEN, GREEN, RED}, {81, 145, 145, 81}, 72, 137},
        // Rounded apart each Cr would give (146 + 16 + 128 + 128) / 4 = 104.5;
        // the exact mean is (146.214 + 16 + 128 + 128) / 4 = 104.554.
        {{YELLOW, CYAN, GREY, BLACK}, {210, 170, 133, 16}, 109, 105},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint32_t> palette(c.colours, c.colours + 4);
        host::Yuv420Converter converter;
        converter.setPalette(palette);
        const Planes out = converted(converter, {0, 1, 2, 3}, 2, 2, 1);
        EXPECT_EQ(out.y, std::vector<std::uint8_t>(c.y, c.y + 4)) << std::hex << c.colours[0] << " " << c.colours[1];
        EXPECT_EQ(out.cb[0], c.cb) << std::hex << c.colours[0] << " " << c.colours[1];
        EXPECT_EQ(out.cr[0], c.cr) << std::hex << c.colours[0] << " " << c.colours[1];
    }
}

// Random pictures at every scale, odd sizes too, against the formula in
// floating point applied to each output pixel of the scaled picture.
TEST(Yuv420, EveryScaleAndAnyPartAgreeWithTheFormula) {
    std::mt19937 random(7);
    std::vector<std::uint32_t> palette(256);
    for (std::uint32_t& colour : palette) colour = 0xFF000000u | (random() & 0xFFFFFFu);
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{16, 10}, Size{7, 5}}) {
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(size.width) * size.height);
        for (std::uint8_t& index : picture) index = static_cast<std::uint8_t>(random());
        for (int scale = 1; scale <= 4; ++scale) {
            host::Yuv420Converter converter;
            converter.setPalette(palette);
            const Planes out = converted(converter, picture, size.width, size.height, scale);
            auto colourAt = [&](int x, int y) {
                x = std::min(x, out.width - 1), y = std::min(y, out.height - 1);
                return palette[picture[static_cast<std::size_t>(y / scale * size.width + x / scale)]];
            };
            auto channel = [](std::uint32_t colour, int shift) { return static_cast<double>(colour >> shift & 0xFF); };
            for (int y = 0; y < out.height; ++y) {
                for (int x = 0; x < out.width; ++x) {
                    const std::uint32_t c = colourAt(x, y);
                    const double luma =
                        16 + (65.481 * channel(c, 16) + 128.553 * channel(c, 8) + 24.966 * channel(c, 0)) / 255;
                    ASSERT_EQ(out.y[static_cast<std::size_t>(y * out.width + x)], std::floor(luma + 0.5))
                        << x << "," << y << " scale " << scale;
                }
            }
            for (int y = 0; y < out.chromaHeight; ++y) {
                for (int x = 0; x < out.chromaWidth; ++x) {
                    double cb = 0, cr = 0;
                    for (int k = 0; k < 4; ++k) {
                        const std::uint32_t c = colourAt(2 * x + k % 2, 2 * y + k / 2);
                        cb += 128 + (-37.797 * channel(c, 16) - 74.203 * channel(c, 8) + 112 * channel(c, 0)) / 255;
                        cr += 128 + (112 * channel(c, 16) - 93.786 * channel(c, 8) - 18.214 * channel(c, 0)) / 255;
                    }
                    const std::size_t at = static_cast<std::size_t>(y * out.chromaWidth + x);
                    ASSERT_EQ(out.cb[at], std::floor(cb / 4 + 0.5)) << x << "," << y << " scale " << scale;
                    ASSERT_EQ(out.cr[at], std::floor(cr / 4 + 0.5)) << x << "," << y << " scale " << scale;
                }
            }
            // The same picture converted in parts of even corners is the same.
            Planes parts(out.width, out.height);
            for (int y0 = 0; y0 < size.height; y0 += 4) {
                for (int x0 = 0; x0 < size.width; x0 += 6) {
                    converter.convert(picture.data(), size.width, size.height, scale, x0, y0,
                                      std::min(x0 + 6, size.width), std::min(y0 + 4, size.height), parts.pointers(),
                                      parts.strides);
                }
            }
            EXPECT_EQ(parts.y, out.y) << "scale " << scale;
            EXPECT_EQ(parts.cb, out.cb) << "scale " << scale;
            EXPECT_EQ(parts.cr, out.cr) << "scale " << scale;
        }
    }
}

TEST(ChangedBlocks, FlagsTheBlocksAPictureChangedAndRemembersIt) {
    // 10 x 5 in blocks of 4 x 2: 3 columns (the last 2 wide), 3 rows (the last 1 tall).
    host::ChangedBlocks blocks;
    blocks.resize(10, 5, 4, 2);
    std::vector<std::uint8_t> picture(50, 0);
    auto flagged = [&] {
        std::vector<int> out;
        for (int row = 0; row < blocks.rows(); ++row) {
            for (int column = 0; column < blocks.columns(); ++column) out.push_back(blocks.changed(column, row));
        }
        return out;
    };
    blocks.update(picture.data(), false);
    EXPECT_EQ(flagged(), std::vector<int>(9, 1)) << "the first picture";
    blocks.update(picture.data(), false);
    EXPECT_EQ(flagged(), std::vector<int>(9, 0));
    picture[1 * 10 + 3] = 1;  // the first block's last pixel
    picture[4 * 10 + 9] = 1;  // the picture's last
    blocks.update(picture.data(), false);
    EXPECT_EQ(flagged(), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 1}));
    picture[1 * 10 + 3] = 0;  // back as before: a change again
    blocks.update(picture.data(), false);
    EXPECT_EQ(flagged(), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    blocks.update(picture.data(), true);
    EXPECT_EQ(flagged(), std::vector<int>(9, 1)) << "asked for all";
}

}  // namespace
