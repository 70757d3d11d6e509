// --screenshot: the last picture of a run, as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <png.h>
#include <unistd.h>

#include "host/cli/options.h"
#include "host/headless/headless.h"
#include "host/picture/picture.h"
#include "host/script/screenshot.h"
#include "machine/machine.h"
#include "runtime/screen.h"
#include "support/program.h"

namespace {

// 0xFFRRGGBB pixels of a PNG file, empty when it cannot be read.
std::vector<std::uint32_t> readPng(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

std::string temporaryPath(const char* name) { return testing::TempDir() + name + std::to_string(getpid()) + ".png"; }

constexpr std::uint32_t RED = 0xFFFF0000u;
constexpr std::uint32_t BLACK = 0xFF000000u;

}  // namespace

// The front end hears of the clear and the screenshot keeps what it ends.
TEST(Screenshot, KeepsThePictureFromBeforeTheClearThatEndsIt) {
    const std::string path = temporaryPath("before_clear");
    host::Options options;
    options.screenshotPath = path;
    machine::Machine m;
    m.textScreen.setCursorVisible(false);
    m.textScreen.setGraphicsDisplayed(true);
    host::HeadlessFrontEnd frontEnd(options);
    std::string error;
    ASSERT_TRUE(frontEnd.open(m, error)) << error;
    m.graphics.circle(100, 100, 5, 4);  // digital red
    m.graphics.clear();
    m.graphics.clear();  // a second clear keeps the first picture
    frontEnd.close(m);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> kept = readPng(path, width, height);
    std::remove(path.c_str());
    ASSERT_EQ(kept.size(), std::size_t{640} * 400);
    EXPECT_EQ(kept[100 * host::PICTURE_WIDTH + 105], RED);
    EXPECT_EQ(kept[100 * host::PICTURE_WIDTH + 100], BLACK);
}

TEST(Screenshot, WithoutDrawingItIsThePictureAtTheEnd) {
    machine::Machine m;
    m.textScreen.setCursorVisible(false);
    host::Screenshot screenshot(m);
    m.consoleOutput('#');
    const std::vector<std::uint32_t>& now = screenshot.picture();
    std::vector<std::uint32_t> expected(now.size());
    host::composePicture(m, expected);
    EXPECT_EQ(now, expected);
}

TEST(Screenshot, ARunWritesItsLastFrameAsPng) {
    const std::string path = temporaryPath("last_frame");
    host::Options options;
    options.screenshotPath = path;
    machine::Machine m;
    host::HeadlessFrontEnd frontEnd(options);
    std::string error;
    ASSERT_TRUE(frontEnd.open(m, error));
    m.attachHost(&frontEnd);
    testing_support::runProgram(m, [] {
        rt::openGraphicsScreen(0);
        rt::clearScreen(0);
        rt::drawCircle(320, 200, 5.0f, 12);  // dark red, level 10
        rt::setForegroundColour(7);
        rt::clearScreen(0);
    });
    frontEnd.close(m);
    m.attachHost(nullptr);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = readPng(path, width, height);
    std::remove(path.c_str());
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 400);
    EXPECT_EQ(pixels[200 * 640 + 325], 0xFFAA0000u);
    EXPECT_EQ(pixels[200 * 640 + 320], BLACK);
}

// A run that drew nothing (a key at the first poll) ends on a black screen:
// the screenshot is taken before the run time hands the screen back, so the
// text cursor it shows again is not in it.
TEST(Screenshot, ARunThatDrewNothingIsBlack) {
    const std::string path = temporaryPath("nothing_drawn");
    host::Options options;
    options.screenshotPath = path;
    machine::Machine m;
    host::HeadlessFrontEnd frontEnd(options);
    std::string error;
    ASSERT_TRUE(frontEnd.open(m, error));
    m.attachHost(&frontEnd);
    testing_support::runProgram(m, [] {
        rt::openGraphicsScreen(0);
        rt::clearScreen(0);
        rt::setForegroundColour(7);
        rt::clearScreen(0);
    });
    frontEnd.close(m);
    m.attachHost(nullptr);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = readPng(path, width, height);
    std::remove(path.c_str());
    ASSERT_EQ(pixels.size(), std::size_t{640} * 400);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), BLACK), 640 * 400);
}

TEST(Screenshot, ReportsAFileThatCannotBeWritten) {
    std::vector<std::uint32_t> pixels(4, RED);
    std::string error;
    EXPECT_FALSE(host::writePng("/nonexistent-dir/x.png", pixels, 2, 2, error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
}

TEST(Screenshot, PngKeepsEveryPixel) {
    const std::string path = temporaryPath("round_trip");
    std::vector<std::uint32_t> pixels(host::PICTURE_WIDTH * host::PICTURE_HEIGHT);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    std::string error;
    ASSERT_TRUE(host::writePng(path, pixels, host::PICTURE_WIDTH, host::PICTURE_HEIGHT, error)) << error;
    int width = 0, height = 0;
    const std::vector<std::uint32_t> back = readPng(path, width, height);
    std::remove(path.c_str());
    EXPECT_EQ(back, pixels);
}
