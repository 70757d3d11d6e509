// The GIF encoder's own LZW coder, byte for byte against giflib's for
// images that reach its edges: runs that outlast the table, a table filled
// by noise, one pixel, every code size, pixels above the colour table.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/record/gif_lzw.h"
#include "support/giflib_reference.h"

namespace {

struct Image {
    std::string name;
    int width = 0;
    int height = 0;
    int colourBits = 0;
    std::vector<std::uint8_t> pixels;
};

Image solid(int width, int height, int colourBits, std::uint8_t colour) {
    return {"solid " + std::to_string(width) + "x" + std::to_string(height), width, height, colourBits,
            std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour)};
}

// Every byte random, masked to `valueBits` (above colourBits: giflib keeps
// only the low bits).
Image noise(int width, int height, int colourBits, int valueBits, std::uint32_t seed) {
    const std::string name = "noise " + std::to_string(colourBits) + "/" + std::to_string(valueBits) + " " +
                             std::to_string(width) + "x" + std::to_string(height);
    Image image{name, width, height, colourBits, {}};
    std::mt19937 random(seed);
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::uint8_t& p : image.pixels) p = static_cast<std::uint8_t>(random() & ((1u << valueBits) - 1));
    return image;
}

// Runs of a few colours, of lengths from 1 up to `longest` and back, so
// that several colours' runs grow side by side and cross the table's clear.
Image runs(int width, int height, int colourBits, int longest) {
    Image image{"runs to " + std::to_string(longest), width, height, colourBits, {}};
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const int colours = std::min(3, 1 << colourBits);
    std::mt19937 random(7);
    for (int k = 0; image.pixels.size() < count; ++k) {
        const auto colour = static_cast<std::uint8_t>(k % colours);
        const std::size_t length = 1 + random() % static_cast<std::uint32_t>(longest);
        image.pixels.insert(image.pixels.end(), std::min(length, count - image.pixels.size()), colour);
    }
    return image;
}

// What a recording's later frame is: the transparent index but for a
// small rectangle drawn in the colours.
Image changedRectangle() {
    Image image = solid(640, 400, 5, 16);
    image.name = "a small changed rectangle";
    for (int y = 100; y < 113; ++y) {
        for (int x = 301; x < 318; ++x) image.pixels[static_cast<std::size_t>(y) * 640 + x] = (x * 7 + y) % 16;
    }
    return image;
}

TEST(GifLzw, WritesTheBytesGiflibWrites) {
    std::vector<Image> images = {
        solid(640, 400, 5, 3),
        // 4095 codes of one colour take 8.4 M pixels: this clears twice.
        solid(4096, 4096, 2, 1),
        solid(1, 1, 1, 0),
        solid(1, 1, 8, 255),
        solid(2, 1, 3, 7),
        changedRectangle(),
        runs(641, 403, 5, 700),
        runs(1000, 3000, 1, 2000),
        runs(37, 1001, 8, 40),
        noise(641, 3, 5, 5, 1),
        noise(7, 13, 4, 4, 2),
        noise(1, 500, 3, 3, 3),
        noise(500, 1, 2, 2, 4),
        noise(640, 400, 3, 8, 5),
        noise(1, 1, 2, 8, 6),
    };
    for (int bits = 1; bits <= 8; ++bits) images.push_back(noise(640, 400, bits, bits, 10 + bits));
    // One coder for all: each image starts afresh after another of any size.
    host::GifLzwCoder coder;
    for (const Image& image : images) {
        const std::vector<std::uint8_t> expected =
            testing_support::giflibImageData(image.pixels, image.width, image.height, image.colourBits);
        ASSERT_FALSE(expected.empty()) << image.name;
        std::vector<std::uint8_t> written = {0xAB};
        coder.encode(image.pixels, image.colourBits, written);
        ASSERT_EQ(written.front(), 0xAB) << image.name << ": what was there before is kept";
        written.erase(written.begin());
        EXPECT_EQ(written.size(), expected.size()) << image.name;
        EXPECT_TRUE(written == expected) << image.name;
    }
}

}  // namespace
