#pragma once
// Frame times in a format's own unit (GIF centiseconds, milliseconds). Each
// time is rounded from the exact time since the start, not from the frame
// before, so the remainders carry and the total stays exact.

#include <cstdint>
#include <vector>

#include "host/picture/picture_diff.h"
#include "host/record/frame_encoder.h"

namespace host {

class FrameTimeline {
public:
    // `minTicks`: the shortest a frame may last; a shorter frame is dropped
    // and the one after it starts in its place.
    FrameTimeline(std::int64_t tickNs, std::int64_t minTicks)
        : tickNs_(tickNs), minTicks_(minTicks), spanTicks_(minTicks) {}
    // The same timeline where frames closer than 1/fps merge too, except
    // the last, which keeps the total exact (fps 0: as it is).
    FrameTimeline atMostFps(int fps) const;

    std::int64_t ticksAt(std::int64_t ns) const { return ns < 0 ? 0 : (ns + tickNs_ / 2) / tickNs_; }
    std::int64_t tickNs() const { return tickNs_; }
    std::int64_t minTicks() const { return minTicks_; }
    // The shortest a frame other than the last may last.
    std::int64_t spanTicks() const { return spanTicks_; }

private:
    std::int64_t tickNs_;
    std::int64_t minTicks_;
    std::int64_t spanTicks_;
};

// A picture as an encoder is given it: scaled to the output size, held until
// the next frame says how long it lasts.
struct HeldPicture {
    std::vector<std::uint8_t> pixels;  // width x height palette indexes
    std::vector<std::uint32_t> palette;
    std::int64_t startTicks = 0;
};

// The shared part of every encoder: the timeline, the held frame and the
// nearest-neighbour scaling. A format writes one complete frame at a time.
class TimedEncoder : public FrameEncoder {
public:
    TimedEncoder(const RecordSettings& settings, FrameTimeline timeline);
    bool add(const RecordFrame& frame, std::string& error) final;
    bool finish(std::int64_t endNs, std::string& error) final;
    std::int64_t framesWritten() const final { return framesWritten_; }

protected:
    // `picture` is shown for `durationTicks` from picture.startTicks.
    virtual bool encode(const HeldPicture& picture, std::int64_t durationTicks, std::string& error) = 0;
    // After the last encode(): write what remains.
    virtual bool close(std::int64_t endTicks, std::string& error) = 0;

    const RecordSize size_;
    const FrameTimeline timeline_;

private:
    void scaleInto(const RecordFrame& frame, HeldPicture& picture) const;

    std::vector<int> sourceRows_;  // source row of each output row
    std::vector<int> sourceColumns_;
    HeldPicture held_;
    bool holding_ = false;
    std::int64_t lastTicks_ = 0;
    std::int64_t framesWritten_ = 0;
};

// The smallest rectangle holding every pixel in which `a` and `b` (width x
// height bytes each) differ; empty (width 0) when they are equal.
PixelRect changedRect(const std::uint8_t* a, const std::uint8_t* b, int width, int height);

}  // namespace host
