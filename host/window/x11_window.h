#pragma once
// The X side of the screensaver, apart from the rest of the window code:
// Xlib's macros (None, KeyPress, Status) would clash with the machine's names.

#include <cstdint>

struct SDL_Window;

namespace host {

// The root window of the default X display; 0 when no display opens.
std::uint32_t x11RootWindow();

// Where a picture drawn "into window" is seen: the window itself, or, when
// a mapped child covers most of it (xterm's text area fills its $WINDOWID),
// the largest such child, and so on down. The window itself when it has
// none or when X does not answer.
std::uint32_t x11ShownPart(std::uint32_t window);

// Gives a window the program drew into back as its owner shows it: its
// background, and an expose so its owner draws again. Nothing when the
// window or the display is gone.
void x11GiveBack(std::uint32_t window);

// Watches a window SDL was handed by id (SDL_CreateWindowFrom). SDL follows
// neither its size nor its end: the watch asks X to send the window's size
// changes to SDL's connection too, so they arrive as for SDL's own windows,
// and it takes X's complaints about the window once its owner has destroyed
// it (xscreensaver does, as it unblanks), which would otherwise end the
// process on the spot, at any time: while SDL takes the window too. Made
// before SDL's video starts and ended after it stops: SDL puts back the
// error handler it found, and complains last while it closes its
// connections. One watch at a time.
class ForeignWindowWatch {
public:
    explicit ForeignWindowWatch(std::uint32_t window);
    ~ForeignWindowWatch();
    ForeignWindowWatch(const ForeignWindowWatch&) = delete;
    ForeignWindowWatch& operator=(const ForeignWindowWatch&) = delete;

    // Have its size changes sent to SDL, now that SDL has the window.
    void watch(SDL_Window* window);
    // X said the window is no more.
    bool gone() const;
};

// Watches the X connection of SDL's own window for the faults Xlib would
// answer by ending the process at once with status 1: the window destroyed
// from outside (BadWindow and what follows from it) and the display server
// gone (an I/O error; the connection then answers nothing, and SDL's calls
// return). Both are noted instead, for the front end to end the run in
// order. Made before SDL's video starts (SDL passes errors on to the
// handler it found, and puts it back as it stops) and ended after it stops;
// after a lost display SDL must not close its connections, since Xlib ends
// the process over a dead one. SDL holds a second connection, which only
// its own wait (SDL_WaitEventTimeout) writes to, to wake itself: out of the
// watch's reach, it ends the run at once, without its files, should it
// meet the dead server first, so the window waits on the watched
// connection itself. One watch at a time.
class DisplayLossWatch {
public:
    DisplayLossWatch();
    ~DisplayLossWatch();
    DisplayLossWatch(const DisplayLossWatch&) = delete;
    DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;

    // The window to watch, once SDL made it; nothing when not on X11.
    void watch(SDL_Window* window);
    // The watched connection's descriptor, to wait on; -1 when none.
    int connection() const;
    // Asks the server for an answer: false when it has gone (and says so).
    bool serverAnswers() const;
    // What was lost, for a message; nullptr while all is well.
    const char* lost() const;
    // The display server went away (not only the window).
    bool serverGone() const;
};

}  // namespace host
