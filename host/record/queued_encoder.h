#pragma once
// An encoder at work on a thread of its own, behind a queue of a few
// frames: the caller's thread copies each frame into a free slot and goes
// on, so that a window keeps its pace while the frames are scaled and
// encoded. With every slot taken the caller waits for one: no frame is
// dropped because the encoder is slow, and the file is byte for byte the
// one the encoder writes when called directly. Which frames the next
// replaces is worked out in front of the queue, on a copy of the
// encoder's schedule.
//
// What goes wrong on the thread comes back at the caller's next call: an
// encoder's failure as its message, an exception thrown again.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/record/frame_encoder.h"
#include "host/record/frame_timing.h"

namespace host {

// Frames in the queue: some 160 ms of the program's frames to take up an
// encoder's slower ones (a key frame, a busy machine), 256 KB each; half
// as many left a window at --speed=1 late now and then.
inline constexpr int RECORD_QUEUE_FRAMES = 8;

class QueuedEncoder final : public FrameEncoder {
public:
    explicit QueuedEncoder(std::unique_ptr<FrameEncoder> encoder, int frames = RECORD_QUEUE_FRAMES);
    // Without finish(): the frames still queued are dropped, the frame in
    // hand finished, and nothing more is written.
    ~QueuedEncoder() override;
    QueuedEncoder(const QueuedEncoder&) = delete;
    QueuedEncoder& operator=(const QueuedEncoder&) = delete;

    // Copies the frame into the queue, waiting for a free slot if need be.
    bool add(const RecordFrame& frame, std::string& error) override;
    bool shows(std::int64_t ptsNs, std::int64_t nextNs) const override { return schedule_.shows(ptsNs, nextNs); }
    // Encodes what is queued, then finishes.
    bool finish(std::int64_t endNs, std::string& error) override;
    std::int64_t framesWritten() const override { return framesWritten_.load(std::memory_order_relaxed); }
    FrameSchedule schedule() const override { return schedule_; }

    // False with the reason once the encoder has failed; cheap enough to
    // ask at every frame.
    bool healthy(std::string& error);

private:
    struct Slot {
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint32_t> palette;
        std::int64_t ptsNs = 0;
        bool replaced = false;
    };

    void work();
    // The encoder's call, its exception kept for the caller.
    template <typename Call>
    bool guarded(Call call, std::string& error);
    // After a failure: the exception thrown again, or false with the message.
    bool failure(std::string& error);

    std::unique_ptr<FrameEncoder> encoder_;
    FrameSchedule schedule_;  // the encoder's, as the frames given so far leave it
    std::vector<Slot> slots_;
    std::size_t first_ = 0;   // the oldest queued slot
    std::size_t queued_ = 0;  // slots from first_ on that hold frames

    std::mutex mutex_;
    std::condition_variable changed_;
    bool finishing_ = false;
    std::int64_t endNs_ = 0;
    bool stopping_ = false;
    bool finished_ = false;  // the encoder's finish() returned
    std::atomic<bool> failed_ = false;
    std::string error_;
    std::exception_ptr thrown_;
    std::atomic<std::int64_t> framesWritten_ = 0;
    std::thread thread_;
};

}  // namespace host
