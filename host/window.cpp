#include "host/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "host/picture.h"
#include "host/sdl_keys.h"
#include "machine/machine.h"

namespace host {

namespace {

constexpr std::int64_t MIN_PRESENT_INTERVAL_NS = 16'000'000;  // about 60 a second
// The 640 x 400 screen on the original 4:3 monitor: pixels 1.2 times as tall as wide.
constexpr int FOUR_THREE_HEIGHT = 480;
constexpr const char* CHOOSE_ANOTHER = "; choose another display with --display=terminal or --display=headless";

bool hasDisplayEnvironment() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    // A chosen SDL driver (dummy, offscreen) needs no display server.
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

}  // namespace

// SDL's video subsystem, held for the window's lifetime.
struct WindowFrontEnd::SdlVideo {
    bool ok = false;
    SdlVideo() { ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }
    ~SdlVideo() {
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

WindowFrontEnd::WindowFrontEnd(const Options& options)
    : FrontEnd(options), picture_(static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT) {}

WindowFrontEnd::~WindowFrontEnd() {
    texture_.reset();
    renderer_.reset();
    window_.reset();
    video_.reset();
}

int WindowFrontEnd::logicalHeight() const {
    return options_.aspect == Aspect::Square ? PICTURE_HEIGHT : FOUR_THREE_HEIGHT;
}

// --scale, or the largest whole multiple that fits the screen with a margin.
int WindowFrontEnd::initialScale() const {
    if (options_.scale > 0) return options_.scale;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    int scale = 1;
    while (PICTURE_WIDTH * (scale + 1) <= usable.w * 9 / 10 && logicalHeight() * (scale + 1) <= usable.h * 9 / 10) {
        ++scale;
    }
    return scale;
}

bool WindowFrontEnd::open(machine::Machine& machine, std::string& error) {
    if (!hasDisplayEnvironment()) {
        error = std::string("cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)") +
                CHOOSE_ANOTHER;
        return false;
    }
    // The software renderer alone: no GPU stack loaded behind our back.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    auto fail = [&](const char* what) {
        error = std::string("cannot open a window: ") + what + ": " + SDL_GetError() + CHOOSE_ANOTHER;
        texture_.reset();
        renderer_.reset();
        window_.reset();
        video_.reset();
        return false;
    };
    video_ = std::make_unique<SdlVideo>();
    if (!video_->ok) return fail("SDL video");

    const int scale = initialScale();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_.reset(SDL_CreateWindow("crawlers", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, PICTURE_WIDTH * scale,
                                   logicalHeight() * scale, flags));
    if (!window_) return fail("window");
    SDL_SetWindowMinimumSize(window_.get(), PICTURE_WIDTH, logicalHeight());
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_) return fail("renderer");
    // Letterboxed to the monitor's shape; square pixels stay whole multiples.
    SDL_RenderSetLogicalSize(renderer_.get(), PICTURE_WIDTH, logicalHeight());
    SDL_RenderSetIntegerScale(renderer_.get(), options_.aspect == Aspect::Square ? SDL_TRUE : SDL_FALSE);
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     PICTURE_WIDTH, PICTURE_HEIGHT));
    if (!texture_) return fail("texture");
    // No input method may swallow keys.
    SDL_StopTextInput();

    startScreenshot(machine);
    present(machine);
    return true;
}

void WindowFrontEnd::close(machine::Machine&) {
    finishScreenshot();
    console_.flush();
    texture_.reset();
    renderer_.reset();
    window_.reset();
    video_.reset();
}

bool WindowFrontEnd::fullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowFrontEnd::toggleFullscreen() {
    SDL_SetWindowFullscreen(window_.get(), fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needsPresent_ = true;
}

void WindowFrontEnd::handleEvent(machine::Machine& machine, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            machine.requestQuit();
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: machine.requestQuit(); break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN: needsPresent_ = true; break;
                default: break;
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            const bool altEnter = (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT);
            if (altEnter || key.sym == SDLK_F11) {
                // The window's own keys: the program never sees them.
                if (!event.key.repeat) toggleFullscreen();
                break;
            }
            if (const auto press = translateSdlKey(event.key)) machine.pressKey(*press);
            break;
        }
        default:
            break;
    }
}

void WindowFrontEnd::present(machine::Machine& machine) {
    if (!renderer_ || !texture_) return;
    shownGeneration_ = pictureGeneration(machine);
    // Straight into the texture when its rows are packed: one copy fewer.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) == 0) {
        if (pitch == PICTURE_WIDTH * 4) {
            composePicture(machine, std::span<std::uint32_t>(static_cast<std::uint32_t*>(pixels), picture_.size()));
        } else {
            composePicture(machine, picture_);
            for (int y = 0; y < PICTURE_HEIGHT; ++y) {
                std::memcpy(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch,
                            picture_.data() + static_cast<std::ptrdiff_t>(y) * PICTURE_WIDTH, PICTURE_WIDTH * 4);
            }
        }
        SDL_UnlockTexture(texture_.get());
    }
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
    SDL_RenderPresent(renderer_.get());
    lastPresentNs_ = monotonicNs();
    needsPresent_ = false;
    ++presents_;
}

void WindowFrontEnd::presentIfDue(machine::Machine& machine) {
    if (!needsPresent_ && pictureGeneration(machine) == shownGeneration_) return;
    if (monotonicNs() - lastPresentNs_ < MIN_PRESENT_INTERVAL_NS) return;
    present(machine);
}

void WindowFrontEnd::pump(machine::Machine& machine) {
    if (!window_) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(machine, event);
    deliverScriptedKeys(machine);
    presentIfDue(machine);
}

bool WindowFrontEnd::waitForInput(machine::Machine& machine, std::int64_t maxWaitNs) {
    if (!window_ || machine.quitRequested()) return false;
    // Wake for a present that is due, so a changed picture is not held back.
    std::int64_t waitNs = maxWaitNs;
    if (needsPresent_ || pictureGeneration(machine) != shownGeneration_) {
        waitNs = std::min(waitNs, lastPresentNs_ + MIN_PRESENT_INTERVAL_NS - monotonicNs());
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<std::int64_t>(waitNs / 1'000'000, 1, 1000)))) {
        handleEvent(machine, event);
    }
    pump(machine);
    return !machine.quitRequested();
}

}  // namespace host
