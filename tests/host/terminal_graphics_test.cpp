// The terminal's picture encoders, checked by decoding what they write.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#ifdef CRAWLERS_HAVE_SIXEL
#include <sixel.h>
#endif

#include "host/terminal/render/braille.h"
#include "host/terminal/render/kitty_graphics.h"
#include "host/picture/picture.h"
#include "host/terminal/render/sixel_graphics.h"

namespace {

constexpr std::size_t PIXELS = static_cast<std::size_t>(host::PICTURE_WIDTH) * host::PICTURE_HEIGHT;

// A picture with what the demo shows: one-pixel outlines in the machine's
// colours on black, one pixel in each corner, and a colour outside the
// palette (the text layer's).
std::vector<std::uint32_t> samplePicture() {
    std::vector<std::uint32_t> p(PIXELS, 0xFF000000u);
    auto set = [&](int x, int y, std::uint32_t c) { p[static_cast<std::size_t>(y) * host::PICTURE_WIDTH + x] = c; };
    for (int i = 0; i < 200; ++i) set(100 + i, 50 + i / 2, 0xFF0000FFu);
    for (int i = 0; i < 300; ++i) set(320, 20 + i, 0xFFAAAA00u);
    set(0, 0, 0xFFFFFFFFu);
    set(639, 0, 0xFF00FF00u);
    set(0, 399, 0xFFFF0000u);
    set(639, 399, 0xFF777777u);
    set(10, 10, 0xFF123456u);
    return p;
}

std::vector<std::uint32_t> machinePalette() {
    std::vector<std::uint32_t> out;
    for (int code = 0; code < 16; ++code) {
        machine::PaletteEntry e;
        const int level = (code & 8) ? 10 : 15;
        e.blue = (code & 1) ? level : 0;
        e.green = (code & 2) ? level : 0;
        e.red = (code & 4) ? level : 0;
        if (code == 8) e.red = e.green = e.blue = 7;
        out.push_back(host::paletteArgb(e));
    }
    return out;
}

// Splits kitty escapes into (control, payload) pairs.
std::vector<std::pair<std::string, std::string>> kittyChunks(const std::string& s) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t at = 0;
    while ((at = s.find("\x1b_G", at)) != std::string::npos) {
        const std::size_t end = s.find("\x1b\\", at);
        const std::string body = s.substr(at + 3, end - at - 3);
        const std::size_t semi = body.find(';');
        out.emplace_back(body.substr(0, semi), body.substr(semi + 1));
        at = end + 2;
    }
    return out;
}

std::vector<std::uint8_t> base64Decode(const std::string& s) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int have = 0;
    for (char c : s) {
        const int v = value(c);
        if (v < 0) break;
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> have));
        }
    }
    return out;
}

TEST(KittyFrame, InflatesBackToTheExactPictureInBoundedChunks) {
    const auto picture = samplePicture();
    const std::string frame = host::encodeKittyFrame(picture, host::CellArea{3, 2, 60, 22});
    const auto chunks = kittyChunks(frame);
    ASSERT_GE(chunks.size(), 1u);
    EXPECT_NE(chunks[0].first.find("a=T"), std::string::npos);
    EXPECT_NE(chunks[0].first.find("f=24"), std::string::npos);
    EXPECT_NE(chunks[0].first.find("o=z"), std::string::npos);
    EXPECT_NE(chunks[0].first.find("s=640,v=400"), std::string::npos);
    EXPECT_NE(chunks[0].first.find("i=" + std::to_string(host::KITTY_IMAGE_ID)), std::string::npos);
    EXPECT_NE(chunks[0].first.find("c=60,r=22"), std::string::npos);
    EXPECT_EQ(frame.rfind("\x1b[3;4H", 0), 0u) << "placed at the area's top-left cell";
    std::string payload;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_LE(chunks[i].second.size(), host::KITTY_CHUNK_BYTES);
        const bool last = i + 1 == chunks.size();
        EXPECT_NE(chunks[i].first.find(last ? "m=0" : "m=1"), std::string::npos) << i;
        if (i > 0) {
            EXPECT_EQ(chunks[i].first, last ? "m=0" : "m=1");
            EXPECT_EQ(chunks[i - 1].second.size(), host::KITTY_CHUNK_BYTES);
        }
        payload += chunks[i].second;
    }
    const std::vector<std::uint8_t> packed = base64Decode(payload);
    std::vector<std::uint8_t> rgb(PIXELS * 3);
    uLongf size = static_cast<uLongf>(rgb.size());
    ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    ASSERT_EQ(size, rgb.size());
    for (std::size_t i = 0; i < PIXELS; ++i) {
        const std::uint32_t back = 0xFF000000u | rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
        ASSERT_EQ(back, picture[i]) << "pixel " << i;
    }
}

TEST(KittyFrame, Base64MatchesKnownVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}};
    for (const auto& [in, out] : cases) {
        const std::string s = in;
        EXPECT_EQ(host::base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size())), out);
    }
}

TEST(SixelFrame, IndexingKeepsTheMachinePaletteFirstAndAddsOtherColours) {
    const auto picture = samplePicture();
    const auto palette = machinePalette();
    const host::IndexedPicture indexed = host::indexPicture(picture, palette);
    ASSERT_EQ(indexed.palette.size(), 17u);
    EXPECT_EQ(indexed.palette[16], 0xFF123456u);
    EXPECT_EQ(indexed.pixels[0], 7);  // white
    EXPECT_EQ(indexed.pixels[10 * 640 + 10], 16);
    for (std::size_t i = 0; i < PIXELS; ++i) ASSERT_EQ(indexed.palette[indexed.pixels[i]], picture[i]);
}

#ifdef CRAWLERS_HAVE_SIXEL
TEST(SixelFrame, DecodesBackPixelExact) {
    const auto picture = samplePicture();
    const host::IndexedPicture indexed = host::indexPicture(picture, machinePalette());
    const std::string frame = host::encodeSixelFrame(indexed, 640, 400, 0, 0);
    ASSERT_FALSE(frame.empty());
    ASSERT_EQ(frame.rfind("\x1b[1;1H", 0), 0u);
    std::string body = frame.substr(std::strlen("\x1b[1;1H"));
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int width = 0, height = 0, colours = 0;
    ASSERT_FALSE(SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(body.data()),
                                               static_cast<int>(body.size()), &pixels, &width, &height, &palette,
                                               &colours, nullptr)));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 400);
    // Every pixel keeps its own index; sixel colours travel in percent, so
    // a colour comes back within a rounding step of a percent.
    ASSERT_GE(colours, static_cast<int>(indexed.palette.size()));
    for (std::size_t i = 0; i < PIXELS; ++i) {
        ASSERT_EQ(pixels[i], indexed.pixels[i]) << "pixel " << i % 640 << "," << i / 640;
    }
    for (std::size_t k = 0; k < indexed.palette.size(); ++k) {
        for (int shift : {16, 8, 0}) {
            const int want = static_cast<int>(indexed.palette[k] >> shift & 0xFF);
            const int got = palette[k * 3 + (16 - shift) / 8];
            EXPECT_NEAR(got, want, 2) << "palette entry " << k;
        }
    }
    free(pixels);
    free(palette);
}
#endif

}  // namespace
