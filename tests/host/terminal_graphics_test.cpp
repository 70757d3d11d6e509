// The terminal's picture encoders, checked by decoding what they write.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#ifdef CRAWLERS_HAVE_SIXEL
#include <sixel.h>
#endif

#include "host/picture/picture.h"
#include "host/picture/picture_scaler.h"
#include "host/terminal/render/base64.h"
#include "host/terminal/render/braille.h"
#include "host/terminal/render/kitty_graphics.h"
#include "host/terminal/render/sixel_graphics.h"

namespace {

// Checks the kitty and sixel encoders by playing their output back into small models of a terminal
// and comparing the pixels with the source picture. KittyModel keeps the placed images by id,
// while SixelModel paints decoded images onto a canvas of the whole screen. Both models carry
// state from frame to frame, so frames must be played in the order they were encoded, or a later
// partial update lands on the wrong base. Pictures are 0xAARRGGBB values, row by row.
constexpr std::size_t PIXELS = static_cast<std::size_t>(host::PICTURE_WIDTH) * host::PICTURE_HEIGHT;

// A picture with what the demo shows: one-pixel outlines in the machine's
// colours on black, one pixel in each corner, and a colour outside the
// palette (the text layer's).
std::vector<std::uint32_t> samplePicture() {
    std::vector<std::uint32_t> p(PIXELS, 0xFF000000u);
    auto set = [&](int x, int y, std::uint32_t c) { p[static_cast<std::size_t>(y) * host::PICTURE_WIDTH + x] = c; };
    // Integer division makes this a shallow slope, one row down for two columns across, from
    // (100,50) to (299,149).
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
        // Bits 0, 1 and 2 of the code switch blue, green and red on, and bit 3 lowers the level
        // from 15 to 10. Code 14 is thus red and green at 10, the 0xFFAAAA00 that samplePicture()
        // draws, since a level is worth 17 in eight bits.
        const int level = (code & 8) ? 10 : 15;
        e.blue = (code & 1) ? level : 0;
        e.green = (code & 2) ? level : 0;
        e.red = (code & 4) ? level : 0;
        // Code 8 has no colour bit set and would come out as a second black; level 7 in all three
        // makes it the grey 0xFF777777.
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
        // Skips the three bytes ESC _ G and stops before the closing ESC \, which the search then
        // steps over by two.
        const std::string body = s.substr(at + 3, end - at - 3);
        const std::size_t semi = body.find(';');
        // A command without a payload has no semicolon: semi is npos and semi + 1 wraps to 0, so
        // the second string repeats the control part. KittyModel does not use the payload of a
        // deletion.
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
        // The padding sign has no value and ends the decoding; the bits still held at that point
        // are filler.
        if (v < 0) break;
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            // "Zg==" shows the steps: Z is 25 and g is 32, so bits becomes 25 * 64 + 32 = 1632
            // with 12 bits held; 1632 >> 4 is 102, the letter f. Older bits above the byte are cut
            // off by the cast.
            out.push_back(static_cast<std::uint8_t>(bits >> have));
        }
    }
    return out;
}

std::vector<std::uint8_t> inflate(const std::string& payload, std::size_t size) {
    const std::vector<std::uint8_t> packed = base64Decode(payload);
    std::vector<std::uint8_t> rgb(size);
    // uncompress() takes the room available in got and returns the bytes written there. Comparing
    // it afterwards catches a stream that is valid but too short for the picture.
    uLongf got = static_cast<uLongf>(rgb.size());
    EXPECT_EQ(uncompress(rgb.data(), &got, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    EXPECT_EQ(got, rgb.size());
    return rgb;
}

int key(const std::string& control, const std::string& name) {
    const std::string prefix = name + "=";
    for (std::size_t at = 0; at < control.size();) {
        std::size_t end = control.find(',', at);
        if (end == std::string::npos) end = control.size();
        // The name is compared only at the start of a field, so a letter inside another field's
        // value cannot match. In "a=T,q=2,i=1" the search for i tries offsets 0, 4 and 8 and
        // returns 1. A missing key gives -1; the value must be a number, as std::stoi throws
        // otherwise.
        if (control.compare(at, prefix.size(), prefix) == 0)
            return std::stoi(control.substr(at + prefix.size(), end - at));
        at = end + 1;
    }
    return -1;
}

// What kitty keeps: images by id, each 640 x 400 once whole, and which of
// them are placed. Checks at every command that a picture stays shown.
struct KittyModel {
    std::map<int, std::vector<std::uint32_t>> placed;
    int commands = 0;
    bool sawEdit = false;

    // Returns void because the ASSERT macros leave the function with a plain return.
    void play(const std::string& frame) {
        const auto chunks = kittyChunks(frame);
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const std::string control = chunks[i].first;
            std::string payload = chunks[i].second;
            // Continuation chunks carry only m=.
            while (control.find("m=1") != std::string::npos && i + 1 < chunks.size()) {
                ASSERT_EQ(chunks[i + 1].first.substr(0, 2), "m=") << "a continuation holds nothing else";
                EXPECT_LE(chunks[i].second.size(), host::KITTY_CHUNK_BYTES);
                // Advancing i here also moves the outer loop, so the joined chunks count as one
                // command and the next round starts at the command after them.
                payload += chunks[++i].second;
                // control is still the first chunk's and keeps its m=1, so the loop needs this
                // exit; without it the next command would be taken for a continuation.
                if (chunks[i].first == "m=0") break;
            }
            const int id = key(control, "i");
            if (control.find("a=T") != std::string::npos) {
                EXPECT_EQ(key(control, "s"), 640);
                EXPECT_EQ(key(control, "v"), 400);
                const auto rgb = inflate(payload, PIXELS * 3);
                std::vector<std::uint32_t> image(PIXELS);
                for (std::size_t p = 0; p < PIXELS; ++p)
                    image[p] = 0xFF000000u | rgb[p * 3] << 16 | rgb[p * 3 + 1] << 8 | rgb[p * 3 + 2];
                // A transmission under an id already in use replaces that image whole.
                placed[id] = image;
            } else if (control.find("a=f") != std::string::npos) {
                sawEdit = true;
                ASSERT_TRUE(placed.count(id)) << "edits the image shown";
                // Frame 1 is the image's base frame, the one on show; an edit to another frame
                // would not change the picture seen.
                EXPECT_EQ(key(control, "r"), 1);
                EXPECT_EQ(key(control, "f"), 24) << "opaque pixels: they replace, nothing blends";
                // In an edit, x and y are the rectangle's corner in the image, and s and v its
                // width and height. The payload holds the rectangle's rows without gaps, hence the
                // separate index p below.
                const int x = key(control, "x"), y = key(control, "y"), w = key(control, "s"), h = key(control, "v");
                const auto rgb = inflate(payload, static_cast<std::size_t>(w) * h * 3);
                for (int r = 0; r < h; ++r) {
                    for (int c = 0; c < w; ++c) {
                        const std::size_t p = (static_cast<std::size_t>(r) * w + c) * 3;
                        placed[id][static_cast<std::size_t>(y + r) * 640 + x + c] =
                            0xFF000000u | rgb[p] << 16 | rgb[p + 1] << 8 | rgb[p + 2];
                    }
                }
            } else if (control.find("a=d") != std::string::npos) {
                placed.erase(id);
            }
            ++commands;
            // Checked after each command, not at the end of the frame, which is what enforces the
            // order: deleting the old image before sending the new one would leave the map empty
            // for a moment.
            EXPECT_FALSE(placed.empty()) << "no picture shown after command " << commands;
        }
    }
};

TEST(KittyFrame, EachPictureIsPlacedWholeBeforeTheOldGoes) {
    auto picture = samplePicture();
    host::KittyEncoder encoder;
    KittyModel kitty;
    const std::string first = encoder.frame(picture, host::CellArea{3, 2, 60, 22});
    // CellArea counts column and row from 0, while the cursor command takes row then column from
    // 1: column 3, row 2 becomes "3;4".
    EXPECT_EQ(first.rfind("\x1b[3;4H", 0), 0u) << "placed at the area's top-left cell";
    const auto chunks = kittyChunks(first);
    EXPECT_NE(chunks[0].first.find("c=60,r=22"), std::string::npos);
    EXPECT_NE(chunks[0].first.find("C=1"), std::string::npos) << "the cursor stays";
    kitty.play(first);
    ASSERT_EQ(kitty.placed.size(), 1u);
    EXPECT_EQ(kitty.placed.begin()->second, picture);
    const int firstId = encoder.imageId();

    EXPECT_EQ(encoder.frame(picture, host::CellArea{3, 2, 60, 22}), "") << "nothing changed";
    // A change goes whole under the other id; the old image is deleted
    // only after it.
    picture[5 * 640 + 5] = 0xFFFF0000u;
    kitty.play(encoder.frame(picture, host::CellArea{3, 2, 60, 22}));
    ASSERT_EQ(kitty.placed.size(), 1u);
    EXPECT_NE(encoder.imageId(), firstId);
    EXPECT_EQ(kitty.placed.at(encoder.imageId()), picture);
    // After forget() (a new layout) likewise, in the new place.
    encoder.forget();
    // forget() must not drop the id on show. The next frame still has to delete that image,
    // otherwise two would remain placed in the model.
    const int secondId = encoder.imageId();
    picture[200 * 640 + 320] = 0xFFFFFFFFu;
    const std::string moved = encoder.frame(picture, host::CellArea{0, 0, 80, 30});
    EXPECT_EQ(moved.rfind("\x1b[1;1H", 0), 0u);
    kitty.play(moved);
    ASSERT_EQ(kitty.placed.size(), 1u);
    // The encoder swaps between two ids, so the third picture comes back to the first one.
    EXPECT_EQ(encoder.imageId(), firstId);
    EXPECT_NE(encoder.imageId(), secondId);
    EXPECT_EQ(kitty.placed.at(encoder.imageId()), picture);
    const int shownId = encoder.imageId();
    EXPECT_EQ(encoder.erase(), "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(shownId) + "\x1b\\");
    EXPECT_EQ(encoder.imageId(), 0);
}

TEST(KittyFrame, Base64MatchesKnownVectors) {
    // The lengths 0 to 6 bytes, less the last, cover both kinds of padding and none, after zero
    // and after one full group of three.
    const std::pair<const char*, const char*> cases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                                                         {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}};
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
    // White is code 7 in machinePalette(), and a machine colour's index has to equal its code.
    EXPECT_EQ(indexed.pixels[0], 7);  // white
    EXPECT_EQ(indexed.pixels[10 * 640 + 10], 16);
    // Looking the index up again must give the exact source colour, so no two colours may be
    // merged.
    for (std::size_t i = 0; i < PIXELS; ++i) ASSERT_EQ(indexed.palette[indexed.pixels[i]], picture[i]);
}

#ifdef CRAWLERS_HAVE_SIXEL
TEST(SixelFrame, DecodesBackPixelExact) {
    const auto picture = samplePicture();
    const host::IndexedPicture indexed = host::indexPicture(picture, machinePalette());
    const std::string frame = host::encodeSixelFrame(indexed, 640, 400, 0, 0);
    ASSERT_FALSE(frame.empty());
    ASSERT_EQ(frame.rfind("\x1b[1;1H", 0), 0u);
    // The decoder takes the sixel sequence alone, so the cursor move is cut off first. The copy is
    // not const because sixel_decode_raw() wants a writable pointer.
    std::string body = frame.substr(std::strlen("\x1b[1;1H"));
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int width = 0, height = 0, colours = 0;
    ASSERT_FALSE(
        SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(body.data()), static_cast<int>(body.size()),
                                      &pixels, &width, &height, &palette, &colours, nullptr)));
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
            // The decoded palette is packed as red, green, blue bytes, so shifts 16, 8 and 0 map
            // to offsets 0, 1 and 2.
            const int got = palette[k * 3 + (16 - shift) / 8];
            EXPECT_NEAR(got, want, 2) << "palette entry " << k;
        }
    }
    free(pixels);
    free(palette);
}

TEST(SixelLayout, FitsTheWindowInItsShapeOnWholeCellsAboveTheLastRow) {
    struct Case {
        host::TerminalSize size;
        host::Aspect aspect;
        host::SixelLayout want;
    };
    // Tracing the first row: 484 / 80 gives cells 6 wide and 316 / 24 cells 13 high; 23 rows leave
    // 299 pixels. At 4:3 that is 398 wide, and half of the spare 82 pixels is 41, which rounds
    // down to column 6. In the fourth row the picture stays at 640 x 400: (780 - 400) / 2 = 190
    // gives row 9, and 180 gives column 18.
    const Case cases[] = {
        // xterm's 80 x 24 of 6 x 13 pixels: 480 x 299 usable.
        {{80, 24, 484, 316}, host::Aspect::FourThree, {0, 6, 398, 299, 6, 13}},
        {{80, 24, 484, 316}, host::Aspect::Square, {0, 0, 478, 299, 6, 13}},
        // Room for 640 x 480 and more: 4:3 is taller than square.
        {{100, 40, 1000, 800}, host::Aspect::FourThree, {0, 0, 1000, 750, 10, 20}},
        {{100, 40, 1000, 800}, host::Aspect::Square, {9, 18, 640, 400, 10, 20}},
        // No pixel size: the picture as it is, top left.
        {{80, 24, 0, 0}, host::Aspect::FourThree, {0, 0, 640, 480, 0, 0}},
    };
    for (const Case& c : cases) {
        const host::SixelLayout got = host::fitSixel(c.size, c.aspect);
        EXPECT_EQ(got, c.want) << c.size.pixelWidth << "x" << c.size.pixelHeight << ": " << got.row << "," << got.column
                               << " " << got.width << "x" << got.height;
    }
}

// Plays sixel frames onto a canvas of the terminal's pixels, each image at
// its cell.
struct SixelModel {
    int cellWidth, cellHeight, width, height;
    // Starts at 0, which differs from opaque black, so a pixel that was never painted does not
    // pass for a black one. It is declared after width and height because its initialiser uses
    // them, and members are initialised in declaration order.
    std::vector<std::uint32_t> canvas;
    int images = 0;
    SixelModel(int cw, int ch, int columns, int rows)
        : cellWidth(cw),
          cellHeight(ch),
          width(cw * columns),
          height(ch * rows),
          canvas(static_cast<std::size_t>(width) * height, 0) {}

    void play(const std::string& frame) {
        std::size_t at = 0;
        while ((at = frame.find("\x1b[", at)) != std::string::npos) {
            const std::size_t h = frame.find('H', at);
            // std::stoi stops at the first character that is not a digit, so the rest of the frame
            // does no harm. Cursor positions count from 1, cells from 0.
            const int row = std::stoi(frame.substr(at + 2)) - 1;
            const int column = std::stoi(frame.substr(frame.find(';', at) + 1)) - 1;
            const std::size_t end = frame.find("\x1b\\", h);
            ASSERT_NE(end, std::string::npos);
            // The body runs from just after the H up to and including the two bytes of the closing
            // ESC \.
            std::string body = frame.substr(h + 1, end + 2 - h - 1);
            unsigned char* pixels = nullptr;
            unsigned char* palette = nullptr;
            int w = 0, hgt = 0, colours = 0;
            ASSERT_FALSE(SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(body.data()),
                                                       static_cast<int>(body.size()), &pixels, &w, &hgt, &palette,
                                                       &colours, nullptr)));
            for (int y = 0; y < hgt; ++y) {
                for (int x = 0; x < w; ++x) {
                    const unsigned char* c = palette + pixels[y * w + x] * 3;
                    const int px = column * cellWidth + x, py = row * cellHeight + y;
                    ASSERT_LT(px, width);
                    ASSERT_LT(py, height);
                    // Sixel colours travel in percent: back to the machine's 17 steps.
                    auto level = [](unsigned char v) { return static_cast<std::uint32_t>((v + 8) / 17 * 17); };
                    // Level 0xAA is 170, or 67 percent, which may come back as 171; (171 + 8) / 17
                    // * 17 is 170 again. This works only for multiples of 17, so the pictures
                    // played here must keep to such colours.
                    canvas[static_cast<std::size_t>(py) * width + px] =
                        0xFF000000u | level(c[0]) << 16 | level(c[1]) << 8 | level(c[2]);
                }
            }
            free(pixels);
            free(palette);
            ++images;
            at = end + 2;
        }
    }
};

TEST(SixelFrame, ScaledNearestAndThenOnlyTheChangedCells) {
    const host::TerminalSize size{80, 24, 484, 316};
    const host::SixelLayout layout = host::fitSixel(size, host::Aspect::FourThree);
    // Colours the machine shows (levels of 17) survive the percent steps.
    auto picture = std::vector<std::uint32_t>(PIXELS, 0xFF000000u);
    for (int i = 0; i < 300; ++i) picture[static_cast<std::size_t>(50 + i / 3) * 640 + 100 + i] = 0xFF0000FFu;
    picture[0] = 0xFFFFFFFFu;
    picture[PIXELS - 1] = 0xFFAAAA00u;
    host::PictureScaler scaler;
    scaler.resize(layout.width, layout.height);
    // Scales the complete picture afresh and compares it with the canvas over the layout's area.
    // After a partial update this also proves that the cells not sent again still hold the right
    // pixels.
    auto expect = [&](const SixelModel& model) {
        std::vector<std::uint32_t> scaled(static_cast<std::size_t>(layout.width) * layout.height);
        scaler.scale(picture, reinterpret_cast<std::uint8_t*>(scaled.data()), layout.width * 4);
        for (int y = 0; y < layout.height; ++y) {
            for (int x = 0; x < layout.width; ++x) {
                const std::size_t at =
                    static_cast<std::size_t>(layout.row * 13 + y) * model.width + layout.column * 6 + x;
                ASSERT_EQ(model.canvas[at], scaled[static_cast<std::size_t>(y) * layout.width + x]) << x << "," << y;
            }
        }
    };
    host::SixelEncoder encoder;
    SixelModel model(6, 13, 80, 24);
    model.play(encoder.frame(picture, layout));
    EXPECT_EQ(model.images, 1);
    expect(model);
    EXPECT_EQ(encoder.frame(picture, layout), "") << "nothing changed";
    picture[200 * 640 + 320] = 0xFFFF0000u;
    // The two changed pixels lie far apart, at (320,200) and (0,399), so they should come out as
    // two small images and not one that spans both.
    picture[399 * 640 + 0] = 0xFF00FF00u;
    const std::string edit = encoder.frame(picture, layout);
    // A whole picture would take far more bytes; the bound shows that the unchanged cells stayed
    // out.
    EXPECT_LT(edit.size(), 1500u);
    model.images = 0;
    model.play(edit);
    EXPECT_EQ(model.images, 2);
    expect(model);
    // A new layout draws whole again.
    encoder.forget();
    model.images = 0;
    // The picture is the same as in the last frame, so it is forget() alone that makes the encoder
    // send it again, as one image.
    model.play(encoder.frame(picture, layout));
    EXPECT_EQ(model.images, 1);
}
#endif

}  // namespace
