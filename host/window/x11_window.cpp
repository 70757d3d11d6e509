#include "host/window/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace host {

std::uint32_t x11RootWindow() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    const auto root = static_cast<std::uint32_t>(DefaultRootWindow(display));
    XCloseDisplay(display);
    return root;
}

namespace {

// Errors while looking at a window that may vanish meanwhile are answers,
// not faults.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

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

std::uint32_t x11ShownPart(std::uint32_t window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return window;
    const auto previous = XSetErrorHandler(ignoreXError);
    Window shown = window;
    // A few levels at most: toolkits nest a widget or two.
    for (int depth = 0; depth < 8; ++depth) {
        const Window child = coveringChild(display, shown);
        if (child == 0) break;
        shown = child;
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return static_cast<std::uint32_t>(shown);
}

void x11GiveBack(std::uint32_t window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const auto previous = XSetErrorHandler(ignoreXError);
    XClearArea(display, window, 0, 0, 0, 0, True);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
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

// Said by the front end, not by Xlib.
int onIoError(Display*) {
    lostWhat = "the display server went away";
    displayGone = true;
    return 0;
}

// Returning tells Xlib not to end the process: the connection stays dead.
void onIoErrorExit(Display*, void*) {}

}  // namespace

DisplayLossWatch::DisplayLossWatch() {
    ownWindow = 0;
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
}

void DisplayLossWatch::watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ownWindow = info.info.x11.window;
    XSetIOErrorExitHandler(info.info.x11.display, onIoErrorExit, nullptr);
}

const char* DisplayLossWatch::lost() const { return lostWhat; }

bool DisplayLossWatch::serverGone() const { return displayGone; }

}  // namespace host
