#include "host/record/timed_encoder.h"

#include <algorithm>

#include "host/picture/picture_scaler.h"

namespace host {

TimedEncoder::TimedEncoder(const RecordSettings& settings, FrameTimeline timeline)
    : size_(recordSize(settings)),
      timeline_(timeline.atMostFps(settings.maxFps)),
      sourceRows_(nearestMap(size_.height, PICTURE_HEIGHT)),
      sourceColumns_(nearestMap(size_.width, PICTURE_WIDTH)) {}

void TimedEncoder::scaleInto(const RecordFrame& frame, HeldPicture& picture) const {
    picture.palette.assign(frame.palette.begin(), frame.palette.end());
    const auto width = static_cast<std::size_t>(size_.width);
    picture.pixels.resize(width * static_cast<std::size_t>(size_.height));
    if (size_.width == PICTURE_WIDTH && size_.height == PICTURE_HEIGHT) {
        std::copy_n(frame.pixels.begin(), picture.pixels.size(), picture.pixels.begin());
        return;
    }
    for (int y = 0; y < size_.height; ++y) {
        std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * width;
        if (y > 0 && sourceRows_[static_cast<std::size_t>(y)] == sourceRows_[static_cast<std::size_t>(y) - 1]) {
            std::copy_n(row - width, width, row);
            continue;
        }
        const std::uint8_t* from =
            frame.pixels.data() + static_cast<std::size_t>(sourceRows_[static_cast<std::size_t>(y)]) * PICTURE_WIDTH;
        for (std::size_t x = 0; x < width; ++x) row[x] = from[sourceColumns_[x]];
    }
}

bool TimedEncoder::add(const RecordFrame& frame, std::string& error) {
    if (frame.pixels.size() < static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT || frame.palette.empty() ||
        frame.palette.size() > 256) {
        error = "recording: malformed frame";
        return false;
    }
    const std::int64_t ticks = std::max(timeline_.ticksAt(frame.ptsNs), lastTicks_);
    lastTicks_ = ticks;
    if (holding_ && ticks - held_.startTicks >= timeline_.spanTicks()) {
        if (!encode(held_, ticks - held_.startTicks, error)) return false;
        ++framesWritten_;
        holding_ = false;
    }
    // A held frame too short to show gives its place to this one.
    const std::int64_t start = holding_ ? held_.startTicks : ticks;
    scaleInto(frame, held_);
    held_.startTicks = start;
    holding_ = true;
    return true;
}

bool TimedEncoder::finish(std::int64_t endNs, std::string& error) {
    std::int64_t endTicks = std::max(timeline_.ticksAt(endNs), lastTicks_);
    if (holding_) {
        endTicks = std::max(endTicks, held_.startTicks + timeline_.minTicks());
        if (!encode(held_, endTicks - held_.startTicks, error)) return false;
        ++framesWritten_;
        holding_ = false;
    }
    return close(endTicks, error);
}

}  // namespace host
