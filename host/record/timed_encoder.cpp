#include "host/record/timed_encoder.h"

#include <algorithm>

#include "host/picture/picture_scaler.h"

namespace host {

TimedEncoder::TimedEncoder(const RecordSettings& settings, FrameTimeline timeline)
    : size_(recordSize(settings)), timeline_(timeline.atMostFps(settings.maxFps)) {
    scaler_.resize(size_.width, size_.height);
}

void TimedEncoder::scaleInto(const RecordFrame& frame, HeldPicture& picture) const {
    picture.palette.assign(frame.palette.begin(), frame.palette.end());
    picture.pixels.resize(static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height));
    scaler_.scale(frame.pixels, picture.pixels.data());
}

std::int64_t TimedEncoder::startFor(std::int64_t ticks) const {
    // A held frame too short to show gives its place to this one.
    return holding_ && ticks - held_.startTicks < timeline_.spanTicks() ? held_.startTicks : ticks;
}

bool TimedEncoder::shows(std::int64_t ptsNs, std::int64_t nextNs) const {
    const std::int64_t ticks = std::max(timeline_.ticksAt(ptsNs), lastTicks_);
    return std::max(timeline_.ticksAt(nextNs), ticks) - startFor(ticks) >= timeline_.spanTicks();
}

bool TimedEncoder::add(const RecordFrame& frame, std::string& error) {
    if (!frame.replaced && (frame.pixels.size() < static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT ||
                            frame.palette.empty() || frame.palette.size() > 256)) {
        error = "recording: malformed frame";
        return false;
    }
    const std::int64_t ticks = std::max(timeline_.ticksAt(frame.ptsNs), lastTicks_);
    const std::int64_t start = startFor(ticks);
    lastTicks_ = ticks;
    if (holding_ && ticks - held_.startTicks >= timeline_.spanTicks() && !encodeHeld(ticks - held_.startTicks, error)) {
        return false;
    }
    if (!frame.replaced) scaleInto(frame, held_);
    heldReplaced_ = frame.replaced;
    held_.startTicks = start;
    holding_ = true;
    return true;
}

bool TimedEncoder::encodeHeld(std::int64_t durationTicks, std::string& error) {
    if (heldReplaced_) {
        error = "recording: a frame without its picture";
        return false;
    }
    const std::int64_t most = timeline_.maxTicks();
    if (!encode(held_, std::min(durationTicks, most), error)) return false;
    for (std::int64_t left = durationTicks - most; left > 0; left -= most) {
        if (!encodeLonger(held_, std::min(left, most), error)) return false;
    }
    ++framesWritten_;
    holding_ = false;
    return true;
}

bool TimedEncoder::encodeLonger(const HeldPicture&, std::int64_t, std::string& error) {
    error = "recording: a frame too long for the format";
    return false;
}

bool TimedEncoder::finish(std::int64_t endNs, std::string& error) {
    std::int64_t endTicks = std::max(timeline_.ticksAt(endNs), lastTicks_);
    if (holding_) {
        endTicks = std::max(endTicks, held_.startTicks + timeline_.minTicks());
        if (!encodeHeld(endTicks - held_.startTicks, error)) return false;
    }
    return close(endTicks, error);
}

}  // namespace host
