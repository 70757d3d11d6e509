#include "host/record/recorder.h"

#include <algorithm>
#include <utility>

#include "host/picture/picture.h"
#include "host/record/video_encoder.h"

namespace host {

bool Recorder::open(const std::string& path, const RecordSettings& settings, std::int64_t nowNs, std::string& error) {
    if (!file_.open(path, error)) return false;
    encoder_ = makeFrameEncoder(settings, file_, error);
    if (!encoder_) {
        if (const std::string said = takeVideoLibraryMessages(); !said.empty()) error += "\n" + said;
        file_.discard();
        return false;
    }
    if (settings.queued && recordThreads(settings) > 1) {
        auto queue = std::make_unique<QueuedEncoder>(std::move(encoder_));
        queue_ = queue.get();
        encoder_ = std::move(queue);
    }
    originNs_ = frameStartNs_ = nowNs;
    return true;
}

void Recorder::submit(const machine::Machine& m, std::int64_t ptsNs, std::optional<std::int64_t> nextNs) {
    if (failed_ || !encoder_) return;
    const std::uint64_t generation = pictureGeneration(m);
    if (submittedAny_ && generation == submittedGeneration_) {
        // An unchanged picture needs no frame: the one before lasts longer,
        // and if it was waiting to be taken, it still can be.
        if (pending_ && (!nextNs || encoder_->shows(pendingNs_ - originNs_, *nextNs - originNs_))) {
            add(m, pendingNs_);
        }
        return;
    }
    // The picture waiting lasted too short a time to be shown: this one
    // takes its place, and only the time it started counts.
    if (pending_ && !encoder_->add(RecordFrame{{}, {}, pendingNs_ - originNs_, true}, failure_)) failed_ = true;
    pending_ = false;
    submittedGeneration_ = generation;
    submittedAny_ = true;
    if (nextNs && !encoder_->shows(ptsNs - originNs_, *nextNs - originNs_)) {
        pending_ = true;
        pendingNs_ = ptsNs;
        return;
    }
    add(m, ptsNs);
}

void Recorder::add(const machine::Machine& m, std::int64_t ptsNs) {
    pending_ = false;
    if (failed_) return;
    live_.update(m);
    palette_ = pictureColours(m);
    if (!encoder_->add(RecordFrame{live_.pixels(), palette_, ptsNs - originNs_}, failure_)) failed_ = true;
}

void Recorder::frameStarting(const machine::Machine& m, std::int64_t nowNs) {
    // What went wrong on the encoder's thread is known at the next frame.
    if (queue_ != nullptr && !failed_ && !queue_->healthy(failure_)) failed_ = true;
    if (&m != machine_) {
        // A fresh machine (--repeat starts the program again on one): its
        // picture owes nothing to the last one's, nor its change counts.
        machine_ = &m;
        live_ = LiveIndexPicture();
        submittedAny_ = false;
    }
    if (lastTaken_) {
        // The next run goes on: the last run's last picture lasted until now.
        lastTaken_ = false;
        frameStartNs_ = nowNs;
        return;
    }
    if (!started_) {
        // Time 0 is the first frame's start; what set-up showed before it
        // lasted no time worth a frame.
        started_ = true;
        originNs_ = frameStartNs_ = nowNs;
        return;
    }
    submit(m, frameStartNs_, nowNs);
    frameStartNs_ = nowNs;
}

void Recorder::lastPicture(const machine::Machine& m, std::int64_t nowNs) {
    if (lastTaken_) return;
    submit(m, frameStartNs_, std::nullopt);
    lastTaken_ = true;
    endNs_ = nowNs;
}

bool Recorder::finish(const machine::Machine& m, std::int64_t nowNs, std::string& error) {
    if (!encoder_) {
        error = "the recording was not started";
        return false;
    }
    if (!lastTaken_) lastPicture(m, nowNs);
    if (!failed_ && !encoder_->finish(endNs_ - originNs_, failure_)) failed_ = true;
    framesWritten_ = encoder_->framesWritten();
    encoder_.reset();
    queue_ = nullptr;
    if (failed_) {
        error = failure_;
        if (const std::string said = takeVideoLibraryMessages(); !said.empty()) error += "\n" + said;
        file_.discard();
        return false;
    }
    takeVideoLibraryMessages();
    return file_.commit(error);
}

void Recorder::abort() {
    encoder_.reset();
    queue_ = nullptr;
    file_.discard();
    takeVideoLibraryMessages();
}

}  // namespace host
