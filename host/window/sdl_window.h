#pragma once
// The window's SDL side (only this target sees SDL): the displayed graphics page with the text layer over it, scaled
// sharply to the window, on a 4:3 monitor by default. Keys go to the
// machine's keyboard; closing the window asks the program to end in order.
// Drawn straight into the window's surface, and only where the picture
// changed: a frame moves a few circles, so sending the whole window each
// time would cost many times more than the program itself.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "host/front_end/front_end.h"
#include "host/picture/live_picture.h"
#include "host/picture/scaled_picture.h"
#include "host/window/x11_window.h"

namespace host {

class WindowFrontEnd : public FrontEnd {
public:
    explicit WindowFrontEnd(const Options& options);
    ~WindowFrontEnd() override;

    bool usesWallClock() const override { return true; }
    std::string endReason() const override { return lostReason_; }
    bool displayLost() const override { return !lostReason_.empty(); }

    // For tests and figures.
    SDL_Window* window() const { return window_.get(); }
    std::uint64_t presentCount() const { return presents_; }
    // The window rectangles the last present sent to the screen, and whether
    // that was the whole window.
    const std::vector<SDL_Rect>& pushedRects() const { return pushed_; }
    bool lastPresentWasFull() const { return lastFull_; }
    bool fullscreen() const;
    // Handle one event as if SDL had delivered it.
    void handleEvent(machine::Machine& machine, const SDL_Event& event);
    // Alt with a character key whose text did not follow: GRPH with it.
    void pressPendingAltKey(machine::Machine& machine);
    // Present now, whatever changed.
    void present(machine::Machine& machine);

private:
    bool onOpen(machine::Machine& machine, std::string& error) override;
    void onClose(machine::Machine& machine) override;
    void onPump(machine::Machine& machine) override;
    bool onWait(machine::Machine& machine, std::int64_t maxWaitNs) override;
    void onNextRun(machine::Machine& next) override;

    struct SdlVideo;
    struct WindowDeleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    };
    // What the window surface was when last drawn: a new one holds nothing.
    struct SurfaceKey {
        const SDL_Surface* surface = nullptr;
        const void* pixels = nullptr;
        int width = 0;
        int height = 0;
        int pitch = 0;
        Uint32 format = 0;
        friend bool operator==(const SurfaceKey&, const SurfaceKey&) = default;
    };

    void draw(SDL_Surface* surface, bool full);
    void presentIfDue(machine::Machine& machine);
    void releaseWindow();
    bool openForeign(machine::Machine& machine, std::string& error);
    void toggleFullscreen();
    int logicalHeight() const;
    int initialScale() const;

    std::unique_ptr<ForeignWindowWatch> foreign_;  // the screensaver's window, not ours
    std::unique_ptr<DisplayLossWatch> loss_;       // our own window and its display
    std::string lostReason_;                       // what was lost, once it was
    std::unique_ptr<SdlVideo> video_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    LivePicture picture_;
    ScaledPicture scaled_;
    SurfaceKey surfaceKey_;
    std::vector<std::uint32_t> staging_;  // the scaled picture, for a surface not in our format
    std::vector<SDL_Rect> pushed_;
    bool lastFull_ = false;
    std::uint64_t shownGeneration_ = 0;
    bool needsPresent_ = true;
    std::int64_t lastPresentNs_ = 0;
    std::int64_t lastEventPumpNs_ = 0;
    std::uint64_t presents_ = 0;
    // The last key went down as a PC-9801 key: the text it types is not
    // typed again.
    bool lastKeyMapped_ = false;
    std::uint32_t foreignId_ = 0;                     // the screensaver's window, drawn into
    std::optional<machine::KeyPress> pendingAltKey_;  // waits for the text AltGr may type
};

}  // namespace host
