#include "host/window/sdl_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sys/stat.h>

#include "host/io/quoted.h"
#include "host/picture/picture.h"
#include "host/window/sdl_keys.h"
#include "machine/machine.h"

namespace host {

namespace {

constexpr std::int64_t MIN_PRESENT_INTERVAL_NS = 16'000'000;  // about 60 a second
constexpr std::int64_t EVENT_PUMP_INTERVAL_NS = 5'000'000;
// A signal does not wake SDL's wait: waits are cut short enough that an end
// asked for by a signal comes soon.
constexpr std::int64_t MAX_WAIT_MS = 50;
constexpr const char* CHOOSE_ANOTHER = "; choose another display with --display=terminal or --display=headless";

const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Wayland finds its socket in XDG_RUNTIME_DIR unless WAYLAND_DISPLAY is a
// path; without one, libwayland only prints its complaint to stderr.
bool waylandCanConnect() {
    const char* display = environment("WAYLAND_DISPLAY");
    if (!display) return false;
    if (display[0] == '/') return true;
    const char* runtime = environment("XDG_RUNTIME_DIR");
    struct stat st {};
    return runtime && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode);
}

// The drivers to try, in order: only those that show a window. Left to
// itself SDL falls back to its offscreen driver when no display server
// answers, and the run shows nothing. SDL_VIDEODRIVER, when set, is the
// user's own choice (dummy and offscreen included), which SDL reads itself.
struct DriverChoice {
    std::vector<const char*> drivers;  // empty name: SDL's choice
    std::string unreachable;           // what could not be reached, for the message
    std::string none;                  // why there is no display, when there is none
};

DriverChoice windowDrivers() {
    DriverChoice choice;
    if (environment("SDL_VIDEODRIVER")) {
        choice.drivers.push_back("");
        return choice;
    }
    if (const char* x = environment("DISPLAY")) {
        choice.drivers.push_back("x11");
        choice.unreachable = std::string("no X display at DISPLAY=") + x;
    }
    if (waylandCanConnect()) {
        choice.drivers.push_back("wayland");
        if (!choice.unreachable.empty()) choice.unreachable += " and ";
        choice.unreachable += std::string("no Wayland display at WAYLAND_DISPLAY=") + environment("WAYLAND_DISPLAY");
    }
    if (choice.drivers.empty()) {
        if (const char* wayland = environment("WAYLAND_DISPLAY")) {
            const char* runtime = environment("XDG_RUNTIME_DIR");
            choice.none = "DISPLAY is not set, and WAYLAND_DISPLAY=" + quoteForMessage(wayland) +
                          " is a name in XDG_RUNTIME_DIR, which " +
                          (runtime ? "is not a folder: XDG_RUNTIME_DIR=" + quoteForMessage(runtime) : "is not set");
        } else {
            choice.none = "DISPLAY and WAYLAND_DISPLAY are not set";
        }
    }
    return choice;
}

}  // namespace

// SDL's video subsystem, held for the window's lifetime.
struct WindowFrontEnd::SdlVideo {
    bool ok = false;
    explicit SdlVideo(const char* driver) {
        if (*driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~SdlVideo() {
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

WindowFrontEnd::WindowFrontEnd(const Options& options) : FrontEnd(options) {}

WindowFrontEnd::~WindowFrontEnd() { releaseWindow(); }

// The watch last: X may still complain about a vanished window while SDL
// closes its connections.
void WindowFrontEnd::releaseWindow() {
    // A server gone after the run ended is asked for here, before SDL's
    // connections are closed over it.
    if (loss_ && !loss_->serverAnswers()) {
        // Closing SDL's connections to a dead server would make Xlib end the
        // process before the files are finished: SDL's part goes with the
        // process.
        (void)window_.release();
        if (video_) video_->ok = false;
    }
    window_.reset();
    // What was drawn into someone else's window (the root window under a
    // window manager keeps it) goes with the program.
    const bool giveBack = foreign_ && !foreign_->gone() && !(loss_ && loss_->serverGone());
    video_.reset();
    // In the reverse order of their making: each puts back the handler it found.
    foreign_.reset();
    loss_.reset();
    if (giveBack && foreignId_ != 0) x11GiveBack(foreignId_);
    foreignId_ = 0;
}

int WindowFrontEnd::logicalHeight() const {
    return options().aspect == Aspect::Square ? PICTURE_HEIGHT : FOUR_THREE_HEIGHT;
}

// --scale, or the largest whole multiple that fits the screen with a margin;
// --scale no larger than the screen can show.
int WindowFrontEnd::initialScale() const {
    SDL_Rect usable{};
    const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    if (options().scale > 0) {
        if (!known) return options().scale;
        const int fits = std::clamp(std::min(usable.w / PICTURE_WIDTH, usable.h / logicalHeight()), 1, options().scale);
        if (fits < options().scale) {
            std::fprintf(stderr,
                         "crawlers: --scale=%d does not fit the screen's %d x %d: the window is %d times 640 x %d\n",
                         options().scale, usable.w, usable.h, fits, logicalHeight());
        }
        return fits;
    }
    if (!known) return 1;
    int scale = 1;
    while (PICTURE_WIDTH * (scale + 1) <= usable.w * 9 / 10 && logicalHeight() * (scale + 1) <= usable.h * 9 / 10) {
        ++scale;
    }
    return scale;
}

bool WindowFrontEnd::onOpen(machine::Machine& machine, std::string& error) {
    const DriverChoice choice = windowDrivers();
    if (choice.drivers.empty()) {
        error = "cannot open a window: no display (" + choice.none + ")" + CHOOSE_ANOTHER;
        return false;
    }
    // The video driver's own framebuffer (shared memory under X11): no GPU
    // stack loaded behind our back, and updates of parts of the window.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Signals are ours: they end the run in order, as in every display.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto fail = [&](const char* what) {
        const char* why = SDL_GetError();
        error =
            std::string("cannot open a window: ") + what + ": " + (*why ? why : "SDL gave no reason") + CHOOSE_ANOTHER;
        releaseWindow();
        return false;
    };
    if (isScreensaver(options())) return openForeign(machine, error);
    loss_ = std::make_unique<DisplayLossWatch>();
    for (const char* driver : choice.drivers) {
        video_ = std::make_unique<SdlVideo>(driver);
        if (video_->ok) break;
    }
    if (!video_->ok) return fail(choice.unreachable.empty() ? "SDL video" : choice.unreachable.c_str());
    // SDL's Wayland driver has no framebuffer of its own: without
    // acceleration it gives no surface and says nothing.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string_view(driver) == "wayland") {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    }

    const int scale = initialScale();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options().fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_.reset(SDL_CreateWindow("crawlers", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, PICTURE_WIDTH * scale,
                                   logicalHeight() * scale, flags));
    if (!window_) return fail("window");
    SDL_SetWindowMinimumSize(window_.get(), PICTURE_WIDTH, logicalHeight());
    if (!SDL_GetWindowSurface(window_.get())) return fail("window surface");
    loss_->watch(window_.get());
    // Text input on, so that a key with no PC-9801 key (é) and the text an
    // input method commits still type something.
    SDL_StartTextInput();

    present(machine);
    return true;
}

// The screensaver: someone else's window, by id. Its size, its place and its
// keyboard stay theirs; only the picture is ours.
bool WindowFrontEnd::openForeign(machine::Machine& machine, std::string& error) {
    // A window whose child covers it shows the child: draw there, where it
    // is seen (xterm's $WINDOWID is its frame, its text area on top).
    const std::uint32_t id = options().windowId ? x11ShownPart(*options().windowId) : x11RootWindow();
    char hexId[16];
    std::snprintf(hexId, sizeof hexId, "0x%x", static_cast<unsigned>(id));
    const std::string which = options().windowId ? std::string("window ") + hexId : std::string("the root window");
    auto fail = [&](const char* why) {
        error = "cannot draw in " + which + ": " + why;
        releaseWindow();
        return false;
    };
    if (id == 0) return fail("no X display");
    foreignId_ = id;
    // A display server that goes away ends the run as under our own window.
    loss_ = std::make_unique<DisplayLossWatch>();
    foreign_ = std::make_unique<ForeignWindowWatch>(id);
    // A window of X's own, by its id: only the X11 driver can take one.
    video_ = std::make_unique<SdlVideo>("x11");
    if (!video_->ok) return fail(SDL_GetError());
    // SDL takes X's window id in a pointer.
    window_.reset(SDL_CreateWindowFrom(
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id))));  // NOLINT(performance-no-int-to-ptr)
    if (!window_) return fail(SDL_GetError());
    foreign_->watch(window_.get());
    loss_->watch(window_.get());
    if (!SDL_GetWindowSurface(window_.get())) return fail(SDL_GetError());
    if (foreign_->gone()) return fail("there is no such window");
    present(machine);
    return true;
}

void WindowFrontEnd::onNextRun(machine::Machine&) {
    picture_ = LivePicture();
    needsPresent_ = true;
}

void WindowFrontEnd::onClose(machine::Machine&) {
    surfaceKey_ = {};
    releaseWindow();
}

bool WindowFrontEnd::fullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowFrontEnd::toggleFullscreen() {
    SDL_SetWindowFullscreen(window_.get(), fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needsPresent_ = true;
}

void WindowFrontEnd::pressPendingAltKey(machine::Machine& machine) {
    if (!pendingAltKey_) return;
    machine.pressKey(*pendingAltKey_);
    pendingAltKey_.reset();
}

void WindowFrontEnd::handleEvent(machine::Machine& machine, const SDL_Event& event) {
    // Alt with a key that typed no text: GRPH with it.
    if (event.type != SDL_TEXTINPUT) pressPendingAltKey(machine);
    switch (event.type) {
        case SDL_QUIT: machine.requestQuit(); break;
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
            // The screensaver's keyboard belongs to whoever shows it.
            if (isScreensaver(options())) break;
            const SDL_Keysym& key = event.key.keysym;
            const bool altEnter = (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT);
            if (altEnter || key.sym == SDLK_F11) {
                // The window's own keys: the program never sees them.
                if (!event.key.repeat) toggleFullscreen();
                lastKeyMapped_ = true;
                break;
            }
            const auto press = translateSdlKey(event.key);
            // A character key with Alt held may be AltGr typing text of its
            // own (AltGr+e is a euro sign on a German layout): it waits for
            // the text that comes with it, which is then the one key.
            if (press && press->grph && key.sym >= 0x20 && key.sym <= 0x7E) {
                pendingAltKey_ = *press;
                lastKeyMapped_ = true;
                break;
            }
            if (press) machine.pressKey(*press);
            lastKeyMapped_ = press.has_value();
            break;
        }
        case SDL_TEXTINPUT: {
            if (isScreensaver(options())) break;
            const bool altText = pendingAltKey_.has_value();
            pendingAltKey_.reset();
            for (const machine::KeyPress& press : translateSdlText(event.text.text, lastKeyMapped_ && !altText)) {
                machine.pressKey(press);
            }
            lastKeyMapped_ = false;
            break;
        }
        default: break;
    }
}

namespace {

// Surfaces that hold our 0x..RRGGBB words as they are.
bool takesArgbAsIs(const SDL_Surface* surface) {
    const Uint32 format = surface->format->format;
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

SDL_Rect toSdl(const PixelRect& r) { return SDL_Rect{r.x, r.y, r.width, r.height}; }

}  // namespace

void WindowFrontEnd::present(machine::Machine& machine) {
    if (!window_) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (!surface) return;
    shownGeneration_ = pictureGeneration(machine);
    picture_.update(machine);
    const SurfaceKey key{surface, surface->pixels, surface->w, surface->h, surface->pitch, surface->format->format};
    // A new or resized surface, an exposure, a fullscreen switch: all of it.
    const bool full = needsPresent_ || key != surfaceKey_;
    if (full) {
        surfaceKey_ = key;
        scaled_.fit(surface->w, surface->h, options().aspect, options().scaling);
        const PictureLayout& layout = scaled_.layout();
        if (!takesArgbAsIs(surface)) staging_.assign(static_cast<std::size_t>(layout.width) * layout.height, 0);
    }
    draw(surface, full);
    int sent = 0;
    if (full) {
        sent = SDL_UpdateWindowSurface(window_.get());
    } else if (!pushed_.empty()) {
        sent = SDL_UpdateWindowSurfaceRects(window_.get(), pushed_.data(), static_cast<int>(pushed_.size()));
    }
    lastFull_ = full;
    lastPresentNs_ = monotonicNs();
    // A surface lost on the way (a resize just then) is drawn again whole.
    needsPresent_ = sent != 0;
    ++presents_;
}

// Draws the changed parts of the picture (and, for a full present, the
// letterbox bars) and notes the window rectangles to send.
void WindowFrontEnd::draw(SDL_Surface* surface, bool full) {
    pushed_.clear();
    const PictureLayout& layout = scaled_.layout();
    if (full) {
        // Only the bars need black: the picture covers the rest.
        for (const PixelRect& bar : scaled_.bars()) {
            const SDL_Rect rect = toSdl(bar);
            SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, 0, 0, 0));
        }
        pushed_.push_back(SDL_Rect{0, 0, surface->w, surface->h});
    }
    const bool locked = SDL_MUSTLOCK(surface);
    if (locked && SDL_LockSurface(surface) != 0) return;
    // A surface in any other format: scaled to our own, then what was drawn
    // converted.
    const bool asIs = takesArgbAsIs(surface);
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    auto* staging = reinterpret_cast<std::uint8_t*>(staging_.data());
    const int stagingPitch = layout.width * 4;
    const int bytesPerPixel = surface->format->BytesPerPixel;
    auto* target = asIs ? pixels + static_cast<std::ptrdiff_t>(layout.y) * surface->pitch +
                              static_cast<std::ptrdiff_t>(layout.x) * 4
                        : staging;
    for (PixelRect area :
         scaled_.update(picture_.argb(), picture_.rowsComposed(), target, asIs ? surface->pitch : stagingPitch)) {
        if (!asIs) {
            SDL_ConvertPixels(
                area.width, area.height, SDL_PIXELFORMAT_ARGB8888,
                staging + static_cast<std::ptrdiff_t>(area.y) * stagingPitch + static_cast<std::ptrdiff_t>(area.x) * 4,
                stagingPitch, surface->format->format,
                pixels + static_cast<std::ptrdiff_t>(layout.y + area.y) * surface->pitch +
                    static_cast<std::ptrdiff_t>(layout.x + area.x) * bytesPerPixel,
                surface->pitch);
        }
        area.x += layout.x;
        area.y += layout.y;
        if (!full) pushed_.push_back(toSdl(area));
    }
    if (locked) SDL_UnlockSurface(surface);
}

void WindowFrontEnd::presentIfDue(machine::Machine& machine) {
    if (!needsPresent_ && pictureGeneration(machine) == shownGeneration_) return;
    if (monotonicNs() - lastPresentNs_ < MIN_PRESENT_INTERVAL_NS) return;
    present(machine);
}

void WindowFrontEnd::onPump(machine::Machine& machine) {
    if (!window_) return;
    // The screensaver's window was taken away: nothing left to draw on. A
    // server that goes away takes it too: that is the display lost.
    if (foreign_ && foreign_->gone() && (!loss_ || loss_->serverAnswers())) {
        machine.requestQuit();
        return;
    }
    // Our own window destroyed from outside, or no display server any more:
    // the run ends in order, and says so.
    if (const char* lost = loss_ ? loss_->lost() : nullptr) {
        if (lostReason_.empty()) {
            std::fprintf(stderr, "crawlers: %s: the run ends\n", lost);
            lostReason_ = lost;
        }
        machine.requestQuit();
        return;
    }
    // Asking the display server costs a system call; the program pumps far
    // more often than a person can type. Events already queued are taken
    // every time.
    const std::int64_t now = monotonicNs();
    if (now - lastEventPumpNs_ >= EVENT_PUMP_INTERVAL_NS || now < lastEventPumpNs_) {
        SDL_PumpEvents();
        lastEventPumpNs_ = now;
    }
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handleEvent(machine, event);
    // A key's text comes with it, in the same batch of events.
    pressPendingAltKey(machine);
    presentIfDue(machine);
}

bool WindowFrontEnd::onWait(machine::Machine& machine, std::int64_t maxWaitNs) {
    if (!window_ || machine.quitRequested()) return false;
    // Wake for a present that is due, so a changed picture is not held back.
    std::int64_t waitNs = maxWaitNs;
    if (needsPresent_ || pictureGeneration(machine) != shownGeneration_) {
        waitNs = std::min(waitNs, lastPresentNs_ + MIN_PRESENT_INTERVAL_NS - monotonicNs());
    }
    const int waitMs = static_cast<int>(std::clamp<std::int64_t>(waitNs / 1'000'000, 1, MAX_WAIT_MS));
    SDL_Event event;
    if (const int connection = loss_ ? loss_->connection() : -1; connection >= 0) {
        // Under X, SDL's own wait wakes itself through a second connection
        // the loss watch cannot reach: the wait is on the watched one, the
        // events SDL queued first.
        SDL_PumpEvents();
        if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0 && !loss_->lost()) {
            pollfd ready{connection, POLLIN, 0};
            ::poll(&ready, 1, waitMs);
            SDL_PumpEvents();
        }
    } else if (SDL_WaitEventTimeout(&event, waitMs)) {
        handleEvent(machine, event);
    }
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handleEvent(machine, event);
    pressPendingAltKey(machine);
    return true;
}

}  // namespace host
