// --screenshot: the last picture of a run, as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>
#include <unistd.h>

#include "host/cli/options.h"
#include "host/headless/headless.h"
#include "host/native/native_front_ends.h"
#include "host/picture/picture.h"
#include "host/run/run.h"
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

// The --screenshot PNG a headless run of `program` writes, read back.
std::vector<std::uint32_t> screenshotOfRun(const char* name, void (*program)(), int& width, int& height) {
    const std::string path = temporaryPath(name);
    host::Options options;
    options.screenshotPath = path;
    machine::Machine m;
    host::HeadlessFrontEnd frontEnd(options);
    std::string error;
    if (!frontEnd.open(m, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    m.attachHost(&frontEnd);
    testing_support::runProgram(m, program);
    frontEnd.close(m);
    m.attachHost(nullptr);
    std::vector<std::uint32_t> pixels = readPng(path, width, height);
    std::remove(path.c_str());
    return pixels;
}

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
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = screenshotOfRun(
        "last_frame",
        [] {
            rt::openGraphicsScreen(0);
            rt::clearScreen(0);
            rt::drawCircle(320, 200, 5.0f, 12);  // dark red, level 10
            rt::setForegroundColour(7);
            rt::clearScreen(0);
        },
        width, height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 400);
    EXPECT_EQ(pixels[200 * 640 + 325], 0xFFAA0000u);
    EXPECT_EQ(pixels[200 * 640 + 320], BLACK);
}

// A run that drew nothing (a key at the first poll) ends on a black screen:
// the screenshot is taken before the run time hands the screen back, so the
// text cursor it shows again is not in it.
TEST(Screenshot, ARunThatDrewNothingIsBlack) {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = screenshotOfRun(
        "nothing_drawn",
        [] {
            rt::openGraphicsScreen(0);
            rt::clearScreen(0);
            rt::setForegroundColour(7);
            rt::clearScreen(0);
        },
        width, height);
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

namespace {

// The picture a trace describes: each crawler's k-th step erases the circle
// of its step k - 44 (the start entry for k = 44, the corner's dot before
// that, as the zero-filled table has it) and draws its own head.
std::vector<std::uint32_t> replayTrace(const std::string& tracePath) {
    struct Circle {
        std::int16_t x = 0, y = 0, r = 0;
    };
    std::vector<Circle> starts;
    std::vector<std::int16_t> colours;
    std::vector<std::vector<Circle>> heads;
    struct Step {
        int crawler;
        Circle head;
    };
    std::vector<Step> steps;
    std::ifstream in(tracePath);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        int c = 0, a = 0, b = 0, r = 0;
        if (kind == "place") {
            fields >> c >> a >> b;
            starts.resize(c + 1);
            starts[c] = {static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), 0};
        } else if (kind == "colour") {
            fields >> c >> a;
            colours.resize(c + 1);
            colours[c] = static_cast<std::int16_t>(a);
        } else {
            int slot = 0;
            fields >> c >> slot >> a >> b >> r;
            steps.push_back(
                {c,
                 {static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), static_cast<std::int16_t>(std::abs(r))}});
        }
    }
    machine::Machine m;
    std::vector<std::uint32_t> picture(host::PICTURE_WIDTH * host::PICTURE_HEIGHT);
    testing_support::runProgram(m, [&] {
        rt::openGraphicsScreen(0);
        rt::clearScreen(0);
        heads.resize(starts.size());
        for (const Step& step : steps) {
            std::vector<Circle>& earlier = heads[step.crawler];
            const std::size_t k = earlier.size() + 1;
            const Circle erased = k < 44 ? Circle{} : k == 44 ? starts[step.crawler] : earlier[k - 45];
            rt::drawCircle(erased.x, erased.y, static_cast<float>(erased.r), 0);
            rt::drawCircle(step.head.x, step.head.y, static_cast<float>(step.head.r), colours[step.crawler]);
            earlier.push_back(step.head);
        }
        host::composePicture(m, picture);
    });
    return picture;
}

}  // namespace

// However a run ends, its screenshot is the picture its trace rebuilds: the
// ends that come from outside the program (the headless end past midnight,
// a pause with no key to end it) wait for the crawler step under way.
TEST(Screenshot, IsThePictureTheTraceRebuilds) {
    const std::string shot = temporaryPath("replayed");
    const std::string trace = testing::TempDir() + "replayed" + std::to_string(getpid()) + ".csv";
    struct Run {
        const char* count;
        const char* clock;
        const char* keys;
    };
    const Run runs[] = {
        {"20", "23:56:59.50", ""},              // past midnight
        {"727", "10:00:00.00", "@5.3:CTRL+S"},  // a pause in a step, no key to end it
        {"8", "10:00:00.00", "30:STOP"},        // the program's own end
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(std::string(run.count) + " crawlers from " + run.clock + ", keys " + run.keys);
        const int code =
            host::runMain({run.count, "--display=headless", "--speed=max", std::string("--clock=") + run.clock,
                           std::string("--keys=") + run.keys, "--trace=" + trace, "--screenshot=" + shot},
                          host::nativeFrontEnds());
        EXPECT_EQ(code, 0);
        int width = 0, height = 0;
        const std::vector<std::uint32_t> pixels = readPng(shot, width, height);
        const std::vector<std::uint32_t> replayed = replayTrace(trace);
        std::remove(shot.c_str());
        std::remove(trace.c_str());
        ASSERT_EQ(pixels.size(), replayed.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) differ += pixels[i] != replayed[i];
        EXPECT_EQ(differ, 0u);
    }
}
