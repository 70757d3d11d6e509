#pragma once
// Frame times in a format's own unit (GIF centiseconds, milliseconds). Each
// time is rounded from the exact time since the start, not from the frame
// before, so the remainders carry and the total stays exact.

#include <cstdint>
#include <limits>

namespace host {

class FrameTimeline {
public:
    // `minTicks`: the shortest a frame may last; a shorter frame is dropped
    // and the one after it starts in its place. `maxTicks`: the longest a
    // format lets one frame last; a longer one goes on in more frames.
    FrameTimeline(std::int64_t tickNs, std::int64_t minTicks,
                  std::int64_t maxTicks = std::numeric_limits<std::int64_t>::max())
        : tickNs_(tickNs), minTicks_(minTicks), maxTicks_(maxTicks), spanTicks_(minTicks) {}
    // The same timeline where frames closer than 1/fps merge too, except
    // the last, which keeps the total exact (fps 0: as it is).
    FrameTimeline atMostFps(int fps) const;

    std::int64_t ticksAt(std::int64_t ns) const { return ns < 0 ? 0 : (ns + tickNs_ / 2) / tickNs_; }
    std::int64_t tickNs() const { return tickNs_; }
    std::int64_t minTicks() const { return minTicks_; }
    std::int64_t maxTicks() const { return maxTicks_; }
    // The shortest a frame other than the last may last.
    std::int64_t spanTicks() const { return spanTicks_; }

private:
    std::int64_t tickNs_;
    std::int64_t minTicks_;
    std::int64_t maxTicks_;
    std::int64_t spanTicks_;
};

}  // namespace host
