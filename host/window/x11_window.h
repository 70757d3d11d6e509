#pragma once
// The X side of the screensaver, apart from the rest of the window code:
// Xlib's macros (None, KeyPress, Status) would clash with the machine's names.

#include <cstdint>

struct SDL_Window;

namespace host {

// The root window of the default X display; 0 when no display opens.
std::uint32_t x11RootWindow();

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

}  // namespace host
