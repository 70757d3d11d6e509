/*
 * Turns timed frames into encode calls one frame late, because a picture's duration is known only
 * when the schedule sees a later time. Each add() first encodes the held picture if the schedule
 * gives it a duration, then scales the new one into the same buffer. finish() flushes the last
 * picture before close().
 */
#include "host/record/timed_encoder.h"

#include <algorithm>

#include "host/picture/picture_scaler.h"

namespace host {

// schedule_ copies from timeline_, so timeline_ must stay declared before it.
TimedEncoder::TimedEncoder(const RecordSettings& settings, FrameTimeline timeline)
    : size_(recordSize(settings)), timeline_(timeline.atMostFps(settings.maxFps)), schedule_(timeline_) {
    scaler_.resize(size_.width, size_.height);
}

void TimedEncoder::scaleInto(const RecordFrame& frame, HeldPicture& picture) const {
    picture.palette.assign(frame.palette.begin(), frame.palette.end());
    picture.pixels.resize(static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height));
    scaler_.scale(frame.pixels, picture.pixels.data());
}

bool TimedEncoder::add(const RecordFrame& frame, std::string& error) {
    if (!frame.replaced && (frame.pixels.size() < static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT ||
                            frame.palette.empty() || frame.palette.size() > 256)) {
        error = "recording: malformed frame";
        return false;
    }
    const std::optional<std::int64_t> heldTicks = schedule_.add(frame.ptsNs);
    // Must precede scaleInto(), which overwrites the held pixels and palette.
    if (heldTicks && !encodeHeld(*heldTicks, error)) return false;
    if (!frame.replaced) scaleInto(frame, held_);
    heldReplaced_ = frame.replaced;
    held_.startTicks = schedule_.heldStartTicks();
    return true;
}

bool TimedEncoder::encodeHeld(std::int64_t durationTicks, std::string& error) {
    // A replaced frame is harmless until it is given a duration; held_ then still has older
    // pixels.
    if (heldReplaced_) {
        error = "recording: a frame without its picture";
        return false;
    }
    const std::int64_t most = timeline_.maxTicks();
    if (!encode(held_, std::min(durationTicks, most), error)) return false;
    // With most = 100, 250 ticks become encode(100), then encodeLonger(100) and encodeLonger(50),
    // counted as one frame.
    for (std::int64_t left = durationTicks - most; left > 0; left -= most) {
        if (!encodeLonger(held_, std::min(left, most), error)) return false;
    }
    ++framesWritten_;
    return true;
}

bool TimedEncoder::encodeLonger(const HeldPicture&, std::int64_t, std::string& error) {
    error = "recording: a frame too long for the format";
    return false;
}

bool TimedEncoder::finish(std::int64_t endNs, std::string& error) {
    const FrameSchedule::End end = schedule_.finish(endNs);
    if (end.heldTicks && !encodeHeld(*end.heldTicks, error)) return false;
    return close(end.endTicks, error);
}

}  // namespace host
