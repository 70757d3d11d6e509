/*
 * Shows the machine's picture in an SDL window and turns SDL events into key presses and quit
 * requests. open builds the video subsystem, window, renderer and texture in that order, and close
 * and the destructor release them in reverse. After that, pump and waitForInput drive everything:
 * they drain events, then redraw when the picture's generation has moved on or an event set
 * needsPresent_. Each redraw composes the picture at its own size, scales it in software into a
 * texture of the final size and copies that to the window.
 */
#include "host/window.h"

#include <algorithm>
#include <cstdlib>

#include "host/picture.h"
#include "host/sdl_keys.h"
#include "machine/machine.h"

namespace host {

namespace {

constexpr std::int64_t MIN_PRESENT_INTERVAL_NS = 16'000'000;  // about 60 a second
// Starts with a semicolon because it is appended to a finished error sentence.
constexpr const char* CHOOSE_ANOTHER = "; choose another display with --display=terminal or --display=headless";

bool hasDisplayEnvironment() {
    // A variable that is set but empty counts as not set.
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
    // SDL counts subsystem users, so only a successful init may be paired with a quit; ok
    // remembers which it was. A copy would quit twice, hence the deleted copy operations.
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
    // Dependents go first: the texture belongs to the renderer, the renderer draws on the window,
    // and the window needs the video subsystem. After close these are already null and the resets
    // do nothing.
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
    // A positive option is taken as it is, without checking that it fits.
    if (options_.scale > 0) return options_.scale;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    int scale = 1;
    // Tests the next scale before taking it, so the result is at least 1 even on a screen too
    // small for that. On a usable width of 1920 the limit is 1920 * 9 / 10 = 1728 pixels.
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
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    auto fail = [&](const char* what) {
        // The error text is read before the resets, since tearing down may change what
        // SDL_GetError returns. Members not yet created are null, so this serves a failure at any
        // stage.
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
    if (!fitTexture()) return fail("texture");
    // No input method may swallow keys.
    SDL_StopTextInput();

    startScreenshot(machine);
    // Draws at once, without the interval check, and so also sets the generation and time that
    // presentIfDue compares with.
    present(machine);
    return true;
}

void WindowFrontEnd::close(machine::Machine&) {
    finishScreenshot();
    console_.flush();
    // Leaves window_ and renderer_ null, which makes a later pump, waitForInput or present return
    // without drawing.
    texture_.reset();
    renderer_.reset();
    window_.reset();
    video_.reset();
}

bool WindowFrontEnd::fullscreen() const {
    // The desktop full-screen flag contains this bit, so the test holds for the mode used here.
    return window_ && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowFrontEnd::toggleFullscreen() {
    // The state is asked of SDL rather than kept here, so a window opened full screen also toggles
    // back correctly.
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
            // Tested before translation, so that Return with Alt held does not reach the machine.
            // Auto-repeats are swallowed too but do not toggle, otherwise holding the key would
            // flip the mode back and forth.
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

// The window's own format when it holds our 0x..RRGGBB words as they are,
// so that copying to the window needs no conversion.
Uint32 WindowFrontEnd::textureFormat() const {
    const Uint32 format = SDL_GetWindowPixelFormat(window_.get());
    return format == SDL_PIXELFORMAT_RGB888 ? format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
}

// The texture is the size the picture takes in the window, so presenting is
// a plain copy; our scaler is cheaper than the renderer's stretch.
bool WindowFrontEnd::fitTexture() {
    int outputWidth = 0, outputHeight = 0;
    // Asks for the output size in pixels, which on a high-DPI display can exceed the window's
    // size.
    if (SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight) != 0) return false;
    layout_ = fitPicture(outputWidth, outputHeight, options_.aspect);
    // The layout is fresh on each call, but the texture is replaced only when the picture's size
    // changes; a move of its position alone keeps it.
    if (texture_ && scaler_.width() == layout_.width && scaler_.height() == layout_.height) return true;
    texture_.reset(SDL_CreateTexture(renderer_.get(), textureFormat(), SDL_TEXTUREACCESS_STREAMING, layout_.width,
                                     layout_.height));
    // Resized even if creation failed: the null texture_ alone makes the next call try again.
    scaler_.resize(layout_.width, layout_.height);
    if (!texture_) return false;
    // Opaque: an alpha channel would make the renderer blend every pixel.
    SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE);
    return true;
}

void WindowFrontEnd::present(machine::Machine& machine) {
    // Leaves needsPresent_ as it was, so a pending redraw is tried again later.
    if (!renderer_ || !fitTexture()) return;
    shownGeneration_ = pictureGeneration(machine);
    composePicture(machine, picture_);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) == 0) {
        // pitch is the texture's row length in bytes and may be more than the picture's width
        // needs.
        scaler_.scale(picture_, static_cast<std::uint8_t*>(pixels), pitch);
        SDL_UnlockTexture(texture_.get());
    }
    // Only the letterbox bars need black: the picture covers the rest.
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight);
    // Top, bottom, left, right. With an output of 1000x800 and a picture of 1000x750 at y 25, the
    // top and bottom bars are 25 high and the side bars have no width, so they are skipped.
    const SDL_Rect bars[4] = {
        {0, 0, outputWidth, layout_.y},
        {0, layout_.y + layout_.height, outputWidth, outputHeight - layout_.y - layout_.height},
        {0, layout_.y, layout_.x, layout_.height},
        {layout_.x + layout_.width, layout_.y, outputWidth - layout_.x - layout_.width, layout_.height},
    };
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_.get(), &bar);
    }
    const SDL_Rect where{layout_.x, layout_.y, layout_.width, layout_.height};
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &where);
    SDL_RenderPresent(renderer_.get());
    lastPresentNs_ = monotonicNs();
    needsPresent_ = false;
    ++presents_;
}

void WindowFrontEnd::presentIfDue(machine::Machine& machine) {
    if (!needsPresent_ && pictureGeneration(machine) == shownGeneration_) return;
    // A change that comes too early is not lost: the flag or generation still differs at the next
    // call. 10 ms after a present this returns; from 16 ms on it draws.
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
        // Negative when the present is already overdue; the clamp below turns that into the
        // shortest wait.
        waitNs = std::min(waitNs, lastPresentNs_ + MIN_PRESENT_INTERVAL_NS - monotonicNs());
    }
    SDL_Event event;
    // Whole milliseconds, from 1 to 1000: a present 10 ms ago leaves 6 ms to wait, and a longer
    // maxWaitNs still returns within about a second.
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<std::int64_t>(waitNs / 1'000'000, 1, 1000)))) {
        // The wait has taken this event off the queue, so pump would not see it.
        handleEvent(machine, event);
    }
    pump(machine);
    // True means only that the run goes on, not that input came; a timeout gives true as well.
    return !machine.quitRequested();
}

}  // namespace host
