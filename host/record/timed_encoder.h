#pragma once
// The shared part of every recording format's encoder: the frames on the
// format's timeline, each held until the next says how long it lasts, and
// scaled to the recording's size.

#include <cstdint>
#include <string>
#include <vector>

#include "host/picture/picture_scaler.h"
#include "host/record/frame_encoder.h"
#include "host/record/frame_timing.h"

namespace host {

// A picture as an encoder is given it: scaled to the output size, held until
// the next frame says how long it lasts.
struct HeldPicture {
    std::vector<std::uint8_t> pixels;  // width x height palette indexes
    std::vector<std::uint32_t> palette;
    std::int64_t startTicks = 0;
};

// A format writes one complete frame at a time.
class TimedEncoder : public FrameEncoder {
public:
    TimedEncoder(const RecordSettings& settings, FrameTimeline timeline);
    bool add(const RecordFrame& frame, std::string& error) final;
    bool shows(std::int64_t ptsNs, std::int64_t nextNs) const final { return schedule_.shows(ptsNs, nextNs); }
    bool finish(std::int64_t endNs, std::string& error) final;
    std::int64_t framesWritten() const final { return framesWritten_; }
    FrameSchedule schedule() const final { return schedule_; }

protected:
    // `picture` is shown for `durationTicks` (at most the timeline's
    // maxTicks) from picture.startTicks.
    virtual bool encode(const HeldPicture& picture, std::int64_t durationTicks, std::string& error) = 0;
    // The picture encode() was given last goes on for `durationTicks` more:
    // a frame that changes nothing. Only a timeline with maxTicks asks.
    virtual bool encodeLonger(const HeldPicture& picture, std::int64_t durationTicks, std::string& error);
    // After the last encode(): write what remains.
    virtual bool close(std::int64_t endTicks, std::string& error) = 0;

    const RecordSize size_;
    const FrameTimeline timeline_;

private:
    void scaleInto(const RecordFrame& frame, HeldPicture& picture) const;
    // The held picture for `durationTicks`, in as many frames as it takes.
    bool encodeHeld(std::int64_t durationTicks, std::string& error);

    PictureScaler scaler_;  // to the output size
    FrameSchedule schedule_;
    HeldPicture held_;
    bool heldReplaced_ = false;  // held_ has a replaced frame's time, no picture
    std::int64_t framesWritten_ = 0;
};

}  // namespace host
