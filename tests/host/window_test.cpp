// The window front end under SDL's dummy video driver: what it presents, read
// back from the window surface, what it sends, and how it handles window
// events.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "host/cli/options.h"
#include "host/window/sdl_window.h"
#include "machine/machine.h"
#include "machine/scan_codes.h"

namespace {

// The window's clock, moved by the test alone.
class TestWindow : public host::WindowFrontEnd {
public:
    using WindowFrontEnd::WindowFrontEnd;
    std::int64_t nowNs = 1'000'000'000;
    std::int64_t monotonicNs() override { return nowNs; }
};

// Sets an environment variable for one scope, and puts it back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class WindowTest : public ::testing::Test {
protected:
    ScopedEnv driver_{"SDL_VIDEODRIVER", "dummy"};
    machine::Machine machine_;
    host::Options options_;

    void showRedPixelsAndText() {
        machine_.textScreen.setGraphicsDisplayed(true);
        machine_.graphics.setSixteenColourMode(true);
        machine_.graphics.setPalette(4, {15, 0, 0});
        machine_.graphics.box(0, 399, 639, 399, 4, true);  // the bottom row
        machine_.graphics.setPoint(10, 200, 4);
        machine_.textScreen.setCursorVisible(false);
    }
};

// The whole window surface, letterbox included.
std::vector<std::uint32_t> readBack(host::WindowFrontEnd& w, int& width, int& height) {
    SDL_Surface* surface = SDL_GetWindowSurface(w.window());
    EXPECT_NE(surface, nullptr) << SDL_GetError();
    if (!surface) return {};
    width = surface->w;
    height = surface->h;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    EXPECT_EQ(SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                                SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4),
              0)
        << SDL_GetError();
    return pixels;
}

SDL_Event keyDownEvent(SDL_Keycode sym, SDL_Scancode scan, Uint16 mod = KMOD_NONE) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = sym;
    key.key.keysym.scancode = scan;
    key.key.keysym.mod = mod;
    return key;
}

}  // namespace

TEST_F(WindowTest, SquarePixelsShowThePictureOneToOne) {
    options_.aspect = host::Aspect::Square;
    options_.scale = 1;
    TestWindow w(options_);
    std::string error;
    ASSERT_TRUE(w.open(machine_, error)) << error;
    showRedPixelsAndText();
    w.present(machine_);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = readBack(w, width, height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 400);
    EXPECT_EQ(pixels[200 * 640 + 10] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[200 * 640 + 11] & 0xFFFFFF, 0u);
    EXPECT_EQ(pixels[399 * 640 + 639] & 0xFFFFFF, 0xFF0000u);
    w.close(machine_);
}

TEST_F(WindowTest, FourThreeStretchesRowsToTheMonitorShape) {
    options_.scale = 1;
    TestWindow w(options_);
    std::string error;
    ASSERT_TRUE(w.open(machine_, error)) << error;
    showRedPixelsAndText();
    w.present(machine_);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = readBack(w, width, height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    // Source row 200 lands at 240, the last row fills the bottom.
    EXPECT_EQ(pixels[240 * 640 + 10] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[479 * 640 + 320] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[477 * 640 + 320] & 0xFFFFFF, 0u);
    w.close(machine_);
}

TEST_F(WindowTest, PresentsOnlyWhenThePictureChangedAndNotTooOften) {
    TestWindow w(options_);
    std::string error;
    ASSERT_TRUE(w.open(machine_, error)) << error;
    const std::uint64_t afterOpen = w.presentCount();
    EXPECT_GE(afterOpen, 1u);
    // A still picture: pumps present nothing.
    for (int i = 0; i < 100; ++i) {
        w.nowNs += 20'000'000;
        w.pump(machine_);
    }
    const std::uint64_t still = w.presentCount();
    EXPECT_LE(still, afterOpen + 1);  // at most the window's own first exposure
    // A change is shown, but not sooner than 16 ms after the last present.
    machine_.graphics.setPoint(1, 1, 7);
    w.nowNs += 1'000'000;
    w.present(machine_);
    machine_.graphics.setPoint(2, 1, 7);
    w.nowNs += 5'000'000;
    w.pump(machine_);
    EXPECT_EQ(w.presentCount(), still + 1);
    w.nowNs += 12'000'000;
    w.pump(machine_);
    EXPECT_EQ(w.presentCount(), still + 2);
    // An exposure needs a present even without a change.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    w.handleEvent(machine_, exposed);
    w.nowNs += 20'000'000;
    w.pump(machine_);
    EXPECT_EQ(w.presentCount(), still + 3);
    w.close(machine_);
}

TEST_F(WindowTest, ClosingTheWindowAsksTheProgramToEnd) {
    TestWindow w(options_);
    std::string error;
    ASSERT_TRUE(w.open(machine_, error)) << error;
    EXPECT_TRUE(w.waitForInput(machine_, 1'000'000));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    w.pump(machine_);
    EXPECT_TRUE(machine_.quitRequested());
    // Waits end at once from now on.
    EXPECT_FALSE(w.waitForInput(machine_, 5'000'000'000));
    w.close(machine_);
}

TEST_F(WindowTest, FullscreenKeysBelongToTheWindow) {
    TestWindow w(options_);
    std::string error;
    ASSERT_TRUE(w.open(machine_, error)) << error;
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scan;
        Uint16 mod;
    };
    for (const Case c :
         {Case{SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE}, Case{SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT}}) {
        const bool before = w.fullscreen();
        w.handleEvent(machine_, keyDownEvent(c.sym, c.scan, c.mod));
        EXPECT_NE(w.fullscreen(), before) << c.sym;
        EXPECT_TRUE(machine_.keyboard.empty()) << c.sym;
    }
    // Any other key goes to the machine's keyboard.
    w.handleEvent(machine_, keyDownEvent(SDLK_a, SDL_SCANCODE_A));
    EXPECT_FALSE(machine_.keyboard.empty());
    w.close(machine_);
}

TEST_F(WindowTest, AScaleLargerThanTheScreenIsCutToWhatFits) {
    options_.scale = 16;
    TestWindow w(options_);
    std::string error;
    ASSERT_TRUE(w.open(machine_, error)) << error;
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    int width = 0, height = 0;
    SDL_GetWindowSize(w.window(), &width, &height);
    EXPECT_LE(width, usable.w);
    EXPECT_LE(height, usable.h);
    EXPECT_EQ(width % 640, 0);
    EXPECT_GE(width, 640);
    w.close(machine_);
}

// The screensaver's keyboard is its owner's: no key reaches the machine,
// none of the window's own keys acts.
TEST_F(WindowTest, AScreensaverTakesNoKeys) {
    options_.windowId = 0x1234;
    TestWindow w(options_);
    for (const SDL_Keycode sym : {SDLK_a, SDLK_F11, SDLK_PAUSE, SDLK_ESCAPE}) {
        w.handleEvent(machine_, keyDownEvent(sym, SDL_GetScancodeFromKey(sym)));
        EXPECT_TRUE(machine_.keyboard.empty()) << sym;
        EXPECT_FALSE(w.fullscreen()) << sym;
    }
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "\xe3\x81\x82");
    w.handleEvent(machine_, text);
    EXPECT_TRUE(machine_.keyboard.empty());
}

// Text the keys type counts too: a key with no PC-9801 key (é) and what an
// input method commits, as Shift-JIS bytes or 〓; a key that went down as a
// PC-9801 key does not type its text a second time.
TEST_F(WindowTest, TextWithoutAKeyIsTypedAsItsCharacters) {
    TestWindow w(options_);
    std::string error;
    ASSERT_TRUE(w.open(machine_, error)) << error;
    auto keyDown = [&](SDL_Keycode sym, SDL_Scancode scan) { w.handleEvent(machine_, keyDownEvent(sym, scan)); };
    auto text = [&](const char* utf8) {
        SDL_Event input{};
        input.type = SDL_TEXTINPUT;
        std::snprintf(input.text.text, sizeof input.text.text, "%s", utf8);
        w.handleEvent(machine_, input);
    };
    auto buffer = [&] {
        std::vector<std::pair<int, int>> entries;
        machine::KeyEntry entry;
        while (machine_.keyboard.take(entry)) entries.emplace_back(entry.scan, entry.character);
        return entries;
    };
    using Entries = std::vector<std::pair<int, int>>;
    constexpr int TYPED = machine::scan::INPUT_METHOD;
    keyDown(SDLK_a, SDL_SCANCODE_A);
    text("a");
    EXPECT_EQ(buffer(), (Entries{{machine::scan::A, 'a'}}));
    keyDown(0xE9, SDL_SCANCODE_2);  // é on a French keyboard: no key of its own
    text("\xc3\xa9");
    EXPECT_EQ(buffer(), (Entries{{TYPED, 0x81}, {TYPED, 0xAC}}));
    text("\xe3\x81\x82\xef\xbd\xb1");  // committed by an input method: あ and half-width ｱ
    EXPECT_EQ(buffer(), (Entries{{TYPED, 0x82}, {TYPED, 0xA0}, {TYPED, 0xB1}}));
    // AltGr+e types a euro sign on a German layout: one key, the text's (〓),
    // not GRPH+E as well.
    w.handleEvent(machine_, keyDownEvent(SDLK_e, SDL_SCANCODE_E, KMOD_RALT));
    text("\xe2\x82\xac");
    EXPECT_EQ(buffer(), (Entries{{TYPED, 0x81}, {TYPED, 0xAC}}));
    // AltGr+q is @ there: the PC-9801's @ key.
    w.handleEvent(machine_, keyDownEvent(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT));
    text("@");
    const Entries at = buffer();
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0].first, machine::scan::AT);
    // Alt with a key that types nothing is GRPH with it, once the next event
    // shows no text came.
    w.handleEvent(machine_, keyDownEvent(SDLK_e, SDL_SCANCODE_E, KMOD_LALT));
    w.handleEvent(machine_, keyDownEvent(SDLK_a, SDL_SCANCODE_A));
    const Entries grph = buffer();
    ASSERT_EQ(grph.size(), 2u);
    EXPECT_EQ(grph[0].first, machine::scan::Q + 2);  // E, two keys right of Q
    EXPECT_EQ(grph[1].first, machine::scan::A);
    w.close(machine_);
}

TEST(WindowOpen, WithoutADisplayItSaysHowToChooseAnother) {
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    machine::Machine m;
    host::Options options;
    host::WindowFrontEnd w(options);
    std::string error;
    EXPECT_FALSE(w.open(m, error));
    EXPECT_NE(error.find("--display=terminal"), std::string::npos) << error;
    EXPECT_NE(error.find("--display=headless"), std::string::npos) << error;
    w.close(m);
}

TEST_F(WindowTest, ResizedWindowLetterboxesThePicture) {
    options_.scale = 1;
    TestWindow w(options_);
    std::string error;
    ASSERT_TRUE(w.open(machine_, error)) << error;
    showRedPixelsAndText();
    SDL_SetWindowSize(w.window(), 1000, 1000);
    w.nowNs += 20'000'000;
    w.pump(machine_);  // the size change arrives as an event
    w.present(machine_);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = readBack(w, width, height);
    ASSERT_EQ(width, 1000);
    ASSERT_EQ(height, 1000);
    // 1000 x 750 in the middle: the bottom row of the picture ends at 874.
    EXPECT_EQ(pixels[874 * 1000 + 500] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[875 * 1000 + 500] & 0xFFFFFF, 0u);
    EXPECT_EQ(pixels[10 * 1000 + 500] & 0xFFFFFF, 0u);
    w.close(machine_);
}

// A small change sends only the window pixels around it; a new window size
// redraws and sends the whole window, bars included.
TEST_F(WindowTest, SendsOnlyWhatChangedUntilTheSizeChanges) {
    options_.scale = 2;
    TestWindow w(options_);
    std::string error;
    ASSERT_TRUE(w.open(machine_, error)) << error;
    // The dummy screen (1024 x 768) holds only one times the picture: the
    // window is made twice its size by hand.
    SDL_SetWindowSize(w.window(), 1280, 960);
    w.nowNs += 20'000'000;
    w.pump(machine_);
    showRedPixelsAndText();
    w.present(machine_);
    w.nowNs += 20'000'000;
    w.pump(machine_);  // the window's own first events
    w.present(machine_);
    EXPECT_FALSE(w.lastPresentWasFull());
    EXPECT_TRUE(w.pushedRects().empty());

    machine_.graphics.setPoint(100, 100, 4);
    w.nowNs += 20'000'000;
    w.pump(machine_);
    EXPECT_FALSE(w.lastPresentWasFull());
    ASSERT_EQ(w.pushedRects().size(), 1u);
    const SDL_Rect pushed = w.pushedRects()[0];
    // Source (100, 100) shows at (200, 240..242) at twice the width, 4:3.
    EXPECT_TRUE(pushed.x <= 200 && pushed.x + pushed.w >= 202) << pushed.x << " " << pushed.w;
    EXPECT_TRUE(pushed.y <= 240 && pushed.y + pushed.h >= 242) << pushed.y << " " << pushed.h;
    EXPECT_LE(pushed.w * pushed.h, 40 * 40);
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels = readBack(w, width, height);
    ASSERT_EQ(width, 1280);
    EXPECT_EQ(pixels[240 * 1280 + 200] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[240 * 1280 + 202] & 0xFFFFFF, 0u);

    SDL_SetWindowSize(w.window(), 1500, 1000);
    w.nowNs += 20'000'000;
    w.pump(machine_);
    EXPECT_TRUE(w.lastPresentWasFull());
    ASSERT_EQ(w.pushedRects().size(), 1u);
    EXPECT_EQ(w.pushedRects()[0].w, 1500);
    EXPECT_EQ(w.pushedRects()[0].h, 1000);
    pixels = readBack(w, width, height);
    ASSERT_EQ(width, 1500);
    // 1333 x 1000 from x = 83: the bottom row and the bars either side.
    EXPECT_EQ(pixels[999 * 1500 + 83] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[999 * 1500 + 82] & 0xFFFFFF, 0u);
    EXPECT_EQ(pixels[999 * 1500 + 83 + 1333] & 0xFFFFFF, 0u);
    w.close(machine_);
}
