#pragma once
// --record: samples the machine's picture once a frame, on the program's own
// clock, and hands it to the format's encoder, which works on a thread of its
// own behind a short queue (RecordSettings::queued); which frames are
// dropped is decided here, before the queue. The picture a frame leaves is
// shown from that frame's start until the next frame's start; the last one
// until the shut-down clears it, so the last frame is the --screenshot
// picture.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/io/output_file.h"
#include "host/picture/live_picture.h"
#include "host/record/frame_encoder.h"
#include "host/record/queued_encoder.h"
#include "machine/machine.h"

namespace host {

class Recorder {
public:
    // Makes the temporary file and starts the encoder, so that a path that
    // cannot be written fails before the run. False with a reason.
    bool open(const std::string& path, const RecordSettings& settings, std::int64_t nowNs, std::string& error);
    bool isOpen() const { return encoder_ != nullptr; }

    // The program is about to start a frame; `nowNs` on its clock.
    void frameStarting(const machine::Machine& m, std::int64_t nowNs);
    // The picture the run ends with, just before the shut-down clears it.
    // With --repeat another run's frames may follow, on another machine.
    void lastPicture(const machine::Machine& m, std::int64_t nowNs);
    // Writes the rest and puts the file in place; without lastPicture() the
    // picture now is the last. False with a reason, the file gone.
    bool finish(const machine::Machine& m, std::int64_t nowNs, std::string& error);
    // Gives up: no file is left. Frames still queued are dropped.
    void abort();

    // After a finish() that succeeded: what the file holds, for a summary.
    std::int64_t framesWritten() const { return framesWritten_; }
    std::int64_t recordedNs() const { return endNs_ - originNs_; }
    // Emulated time recorded so far.
    std::int64_t recordedNs(std::int64_t nowNs) const { return started_ ? nowNs - originNs_ : 0; }
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }

private:
    // The picture now, as palette indexes, to the encoder at `ptsNs`; the
    // next frame comes at `nextNs` or later (none: this is the last). A
    // picture the next will replace is taken only if it turns out to last.
    void submit(const machine::Machine& m, std::int64_t ptsNs, std::optional<std::int64_t> nextNs);
    // The picture now to the encoder at `ptsNs`.
    void add(const machine::Machine& m, std::int64_t ptsNs);

    OutputFile file_;
    std::unique_ptr<FrameEncoder> encoder_;
    QueuedEncoder* queue_ = nullptr;             // encoder_, when the encoder has a thread of its own
    const machine::Machine* machine_ = nullptr;  // the one the picture was last taken from
    LiveIndexPicture live_;
    std::vector<std::uint32_t> palette_;
    bool pending_ = false;        // a picture not yet taken, unchanged since
    std::int64_t pendingNs_ = 0;  // the time it was submitted for
    std::uint64_t submittedGeneration_ = 0;
    bool submittedAny_ = false;
    bool started_ = false;       // a frame has started
    bool lastTaken_ = false;     // lastPicture() came
    std::int64_t originNs_ = 0;  // the recording's time 0
    std::int64_t frameStartNs_ = 0;
    std::int64_t endNs_ = 0;
    std::int64_t framesWritten_ = 0;
    bool failed_ = false;
    std::string failure_;
};

}  // namespace host
