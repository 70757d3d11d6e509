/*
 * Places frames on a tick timeline by holding one until the next arrives, when its length is
 * known. shows() makes the same test as add() but changes nothing, and finish() settles the last
 * frame.
 */
#include "host/record/frame_timing.h"

#include <algorithm>

namespace host {

FrameTimeline FrameTimeline::atMostFps(int fps) const {
    if (fps <= 0) return *this;
    const std::int64_t periodNs = 1'000'000'000 / fps;
    FrameTimeline capped = *this;
    // Rounded up, so the cap is never exceeded: 30 fps in 10 ms ticks gives 4 ticks, not 3.
    capped.spanTicks_ = std::max(minTicks_, (periodNs + tickNs_ - 1) / tickNs_);
    return capped;
}

std::int64_t FrameSchedule::startFor(std::int64_t ticks) const {
    // A held frame too short to show gives its place to this one.
    return holding_ && ticks - heldStart_ < timeline_.spanTicks() ? heldStart_ : ticks;
}

bool FrameSchedule::shows(std::int64_t ptsNs, std::int64_t nextNs) const {
    const std::int64_t ticks = std::max(timeline_.ticksAt(ptsNs), lastTicks_);
    return std::max(timeline_.ticksAt(nextNs), ticks) - startFor(ticks) >= timeline_.spanTicks();
}

std::optional<std::int64_t> FrameSchedule::add(std::int64_t ptsNs) {
    const std::int64_t ticks = std::max(timeline_.ticksAt(ptsNs), lastTicks_);
    const std::int64_t start = startFor(ticks);
    std::optional<std::int64_t> held;
    // With a span of 2 and a frame held from 10, one at 11 takes over start 10 and returns
    // nothing; the next, at 13, returns 3.
    if (holding_ && ticks - heldStart_ >= timeline_.spanTicks()) held = ticks - heldStart_;
    lastTicks_ = ticks;
    heldStart_ = start;
    holding_ = true;
    return held;
}

FrameSchedule::End FrameSchedule::finish(std::int64_t endNs) {
    End end;
    end.endTicks = std::max(timeline_.ticksAt(endNs), lastTicks_);
    if (holding_) {
        // This can move the end past endNs.
        end.endTicks = std::max(end.endTicks, heldStart_ + timeline_.minTicks());
        end.heldTicks = end.endTicks - heldStart_;
    }
    holding_ = false;
    return end;
}

}  // namespace host
