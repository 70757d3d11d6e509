#pragma once
// Frame times in a format's own unit (GIF centiseconds, milliseconds). Each
// time is rounded from the exact time since the start, not from the frame
// before, so the remainders carry and the total stays exact.

#include <cstdint>
#include <limits>
#include <optional>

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

// Where frames land on a timeline as they come in order, each held until the
// next says how long it lasts. The encoders' base places its frames with
// one; a copy fed the same frames answers shows() as the encoder would,
// without asking it (the recorder's queue, in front of an encoder at work).
class FrameSchedule {
public:
    explicit FrameSchedule(FrameTimeline timeline) : timeline_(timeline) {}
    const FrameTimeline& timeline() const { return timeline_; }

    // Whether a frame that came at ptsNs would be shown when the next comes
    // at nextNs or later; false: the next one takes its place.
    bool shows(std::int64_t ptsNs, std::int64_t nextNs) const;
    // A frame comes at ptsNs and is held. The ticks the frame held before
    // it lasts, to be written now; none when this one takes its place (or
    // none was held).
    std::optional<std::int64_t> add(std::int64_t ptsNs);
    // Where the held frame starts (valid once a frame was added).
    std::int64_t heldStartTicks() const { return heldStart_; }

    struct End {
        std::int64_t endTicks = 0;
        std::optional<std::int64_t> heldTicks;  // how long the held frame lasts
    };
    // The run ends at endNs: the held frame lasts at least the timeline's
    // shortest frame.
    End finish(std::int64_t endNs);

private:
    // A frame at `ticks`: where its time on the timeline starts.
    std::int64_t startFor(std::int64_t ticks) const;

    FrameTimeline timeline_;
    std::int64_t lastTicks_ = 0;
    std::int64_t heldStart_ = 0;
    bool holding_ = false;
};

}  // namespace host
