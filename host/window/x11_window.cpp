#include "host/window/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "host/cli/exit_status.h"
#include "host/io/termination_signals.h"

namespace host {

namespace {

// Errors while looking at a window that may vanish meanwhile are answers,
// not faults.
int ignoreXError(Display*, XErrorEvent*) { return 0; }
int ignoreIoError(Display*) { return 0; }
// Returning tells Xlib not to end the process: the connection stays dead.
void onIoErrorExit(Display*, void*) {}

// A short look at the server through a connection of its own. A server
// that goes away meanwhile gives empty answers, not Xlib's end of the
// process; so does a window that vanishes.
class ShortConnection {
public:
    ShortConnection() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        XSetIOErrorExitHandler(display_, onIoErrorExit, nullptr);
        previousIo_ = XSetIOErrorHandler(ignoreIoError);
        previous_ = XSetErrorHandler(ignoreXError);
    }
    ~ShortConnection() {
        if (!display_) return;
        XSync(display_, False);
        XCloseDisplay(display_);
        XSetErrorHandler(previous_);
        XSetIOErrorHandler(previousIo_);
    }
    ShortConnection(const ShortConnection&) = delete;
    ShortConnection& operator=(const ShortConnection&) = delete;
    Display* display() const { return display_; }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
    int (*previousIo_)(Display*) = nullptr;
};

// The largest mapped child of `window` that covers more than half of it,
// or 0. Mapped is enough: a terminal started with the program in it may not
// be on the screen yet (its window manager still framing it), and then its
// text area is mapped but not yet viewable.
Window coveringChild(Display* display, Window window) {
    XWindowAttributes parent{};
    if (!XGetWindowAttributes(display, window, &parent)) return 0;
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &up, &children, &count)) return 0;
    Window best = 0;
    long bestArea = static_cast<long>(parent.width) * parent.height / 2;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes child{};
        if (!XGetWindowAttributes(display, children[i], &child)) continue;
        if (child.map_state == IsUnmapped || child.c_class != InputOutput) continue;
        const long area = static_cast<long>(child.width) * child.height;
        if (area > bestArea) {
            bestArea = area;
            best = children[i];
        }
    }
    if (children) XFree(children);
    return best;
}

}  // namespace

std::uint32_t x11RootWindow() {
    const ShortConnection connection;
    if (!connection.display()) return 0;
    return static_cast<std::uint32_t>(DefaultRootWindow(connection.display()));
}

std::uint32_t x11ShownPart(std::uint32_t window) {
    const ShortConnection connection;
    if (!connection.display()) return window;
    Window shown = window;
    // A few levels at most: toolkits nest a widget or two.
    for (int depth = 0; depth < 8; ++depth) {
        const Window child = coveringChild(connection.display(), shown);
        if (child == 0) break;
        shown = child;
    }
    return static_cast<std::uint32_t>(shown);
}

void x11GiveBack(std::uint32_t window) {
    const ShortConnection connection;
    if (connection.display()) XClearArea(connection.display(), window, 0, 0, 0, 0, True);
}

namespace {

// Xlib's error handler is one for the whole process.
using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler previousHandler = nullptr;
XID watchedWindow = 0;
bool watchedWindowGone = false;

// Once the window is gone, what SDL made for it (its graphics context, its
// shared image) goes wrong too: those complaints are taken as well.
int onXError(Display* display, XErrorEvent* error) {
    const bool aboutWatched =
        error->resourceid == watchedWindow && (error->error_code == BadWindow || error->error_code == BadDrawable);
    if (aboutWatched || watchedWindowGone) {
        watchedWindowGone = true;
        return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

}  // namespace

ForeignWindowWatch::ForeignWindowWatch(std::uint32_t window) {
    watchedWindow = window;
    watchedWindowGone = false;
    previousHandler = XSetErrorHandler(onXError);
}

ForeignWindowWatch::~ForeignWindowWatch() {
    // Put the previous handler back only if no one replaced ours since.
    if (const ErrorHandler current = XSetErrorHandler(previousHandler); current != onXError) {
        XSetErrorHandler(current);
    }
    previousHandler = nullptr;
    watchedWindow = 0;
}

void ForeignWindowWatch::watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    // The event mask is per connection: keep what SDL asked for, add the size.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, watchedWindow, &attributes)) {
        XSelectInput(display, watchedWindow, attributes.your_event_mask | StructureNotifyMask);
    }
    XSync(display, False);
}

bool ForeignWindowWatch::gone() const { return watchedWindowGone; }

namespace {

ErrorHandler beforeLossWatch = nullptr;
using IoErrorHandler = int (*)(Display*);
IoErrorHandler ioBeforeLossWatch = nullptr;
XID ownWindow = 0;
Display* watchedDisplay = nullptr;
const char* lostWhat = nullptr;
bool displayGone = false;

int onOwnWindowError(Display* display, XErrorEvent* error) {
    const bool aboutOwn = ownWindow != 0 && error->resourceid == ownWindow &&
                          (error->error_code == BadWindow || error->error_code == BadDrawable);
    if (aboutOwn || lostWhat != nullptr) {
        if (lostWhat == nullptr) lostWhat = "the window was destroyed from outside";
        return 0;
    }
    return beforeLossWatch ? beforeLossWatch(display, error) : 0;
}

// Said by the front end, not by Xlib. Xlib ends the process once this
// returns unless the connection has the exit above, which only the
// connections the program can reach have: SDL holds one more of its own.
// Should that one meet the dead server first, the run cannot go on to its
// orderly end, and ends at once with the same status.
int onIoError(Display* display) {
    lostWhat = "the display server went away";
    displayGone = true;
    if (display != watchedDisplay) {
        std::fputs("crawlers: the display server went away: the run ends at once, its files unwritten\n", stderr);
        endAtOnce(EXIT_NO_DISPLAY);
    }
    return 0;
}

}  // namespace

DisplayLossWatch::DisplayLossWatch() {
    ownWindow = 0;
    watchedDisplay = nullptr;
    lostWhat = nullptr;
    displayGone = false;
    beforeLossWatch = XSetErrorHandler(onOwnWindowError);
    ioBeforeLossWatch = XSetIOErrorHandler(onIoError);
}

DisplayLossWatch::~DisplayLossWatch() {
    // Put the previous handlers back only if no one replaced ours since; a
    // dead connection keeps ours to the end.
    if (const ErrorHandler current = XSetErrorHandler(beforeLossWatch); current != onOwnWindowError) {
        XSetErrorHandler(current);
    }
    if (!displayGone) XSetIOErrorHandler(ioBeforeLossWatch);
    ownWindow = 0;
    watchedDisplay = nullptr;
}

void DisplayLossWatch::watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ownWindow = info.info.x11.window;
    watchedDisplay = info.info.x11.display;
    XSetIOErrorExitHandler(watchedDisplay, onIoErrorExit, nullptr);
}

bool DisplayLossWatch::serverAnswers() const {
    if (watchedDisplay && !displayGone) XSync(watchedDisplay, False);
    return !displayGone;
}

int DisplayLossWatch::connection() const { return watchedDisplay ? ConnectionNumber(watchedDisplay) : -1; }

const char* DisplayLossWatch::lost() const { return lostWhat; }

bool DisplayLossWatch::serverGone() const { return displayGone; }

}  // namespace host
