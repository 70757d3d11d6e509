#include "host/record/frame_timing.h"

#include <algorithm>

namespace host {

FrameTimeline FrameTimeline::atMostFps(int fps) const {
    if (fps <= 0) return *this;
    const std::int64_t periodNs = 1'000'000'000 / fps;
    FrameTimeline capped = *this;
    capped.spanTicks_ = std::max(minTicks_, (periodNs + tickNs_ - 1) / tickNs_);
    return capped;
}

}  // namespace host
