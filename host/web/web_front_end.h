#pragma once
// The web page (emscripten): the displayed graphics page with the text
// layer over it, drawn on the web page's canvas, sharp, in the monitor's
// shape; keys from the web page's keydown events. The program's loop
// blocks, so the front end hands control back to the browser now and then
// (each time costs milliseconds): when a frame is due to be shown, and in
// the program's own waits.

#include <cstdint>
#include <string>
#include <vector>

#include "host/front_end/front_end.h"
#include "host/picture/live_picture.h"
#include "host/picture/scaled_picture.h"

namespace host {

class WebFrontEnd : public FrontEnd {
public:
    using FrontEnd::FrontEnd;

    bool usesWallClock() const override { return true; }
    std::int64_t monotonicNs() override;

private:
    bool onOpen(machine::Machine& machine, std::string& error) override;
    void onClose(machine::Machine& machine) override;
    void onPump(machine::Machine& machine) override;
    bool onWait(machine::Machine& machine, std::int64_t maxWaitNs) override;
    bool onWaited(machine::Machine& machine, bool keysWentDown) override;
    void onFrameStarting(machine::Machine&, std::int32_t frame) override { frame_ = frame; }

    // Keys the web page queued while the browser had control.
    void takeKeys(machine::Machine& machine);
    // Shows the picture if it changed (or the canvas did), then lets the
    // browser paint and run its events.
    void showAndYield(machine::Machine& machine, std::int64_t sleepNs);
    void present(machine::Machine& machine);

    LivePicture picture_;
    ScaledPicture scaled_;
    std::vector<std::uint32_t> pixels_;  // the scaled picture, RGBA bytes as the canvas takes them
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    std::uint64_t shownGeneration_ = 0;
    bool needsPresent_ = true;
    std::int64_t lastYieldNs_ = 0;
    int pumpsUnclocked_ = 0;  // pumps since the clock was last read
    std::int32_t frame_ = 0;  // the animation frame the program is on
};

}  // namespace host
