#include "host/record/frame_timing.h"

#include <algorithm>
#include <cstring>

#include "host/picture/picture_scaler.h"

namespace host {

FrameTimeline FrameTimeline::atMostFps(int fps) const {
    if (fps <= 0) return *this;
    const std::int64_t periodNs = 1'000'000'000 / fps;
    FrameTimeline capped = *this;
    capped.spanTicks_ = std::max(minTicks_, (periodNs + tickNs_ - 1) / tickNs_);
    return capped;
}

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

PixelRect changedRect(const std::uint8_t* a, const std::uint8_t* b, int width, int height) {
    const auto w = static_cast<std::size_t>(width);
    int top = 0;
    while (top < height && std::memcmp(a + top * w, b + top * w, w) == 0) ++top;
    if (top == height) return {};
    int bottom = height;
    while (std::memcmp(a + (bottom - 1) * w, b + (bottom - 1) * w, w) == 0) --bottom;
    int left = width;
    int right = 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* rowA = a + y * w;
        const std::uint8_t* rowB = b + y * w;
        int x = 0;
        while (x < left && rowA[x] == rowB[x]) ++x;
        left = std::min(left, x);
        int end = width;
        while (end > right && rowA[end - 1] == rowB[end - 1]) --end;
        right = std::max(right, end);
    }
    return PixelRect{left, top, right - left, bottom - top};
}

}  // namespace host
