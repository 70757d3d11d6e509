#include "host/record/recorder.h"

#include <algorithm>
#include <utility>

#include "host/picture/palette_index.h"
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
    indexes_.assign(static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT, 0);
    originNs_ = frameStartNs_ = nowNs;
    return true;
}

void Recorder::submit(const machine::Machine& m, std::int64_t ptsNs) {
    if (failed_ || !encoder_) return;
    // An unchanged picture needs no frame: the one before lasts longer.
    const std::uint64_t generation = pictureGeneration(m);
    if (submittedAny_ && generation == submittedGeneration_) return;
    live_.update(m);
    std::vector<std::uint32_t> colours = pictureColours(m);
    const bool allRows = !submittedAny_ || colours != palette_;
    palette_ = std::move(colours);
    const auto argb = live_.argb();
    const auto composed = live_.rowsComposed();
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        if (!allRows && composed[static_cast<std::size_t>(y)] == 0) continue;
        const std::size_t begin = static_cast<std::size_t>(y) * PICTURE_WIDTH;
        indexColours(argb.subspan(begin, PICTURE_WIDTH), palette_, NewColour::LastIndex,
                     std::span(indexes_).subspan(begin, PICTURE_WIDTH));
    }
    submittedGeneration_ = generation;
    submittedAny_ = true;
    if (!encoder_->add(RecordFrame{indexes_, palette_, ptsNs - originNs_}, failure_)) failed_ = true;
}

void Recorder::frameStarting(const machine::Machine& m, std::int64_t nowNs) {
    if (&m != machine_) {
        // A fresh machine (--repeat starts the program again on one): its
        // picture owes nothing to the last one's, nor its change counts.
        machine_ = &m;
        live_ = LivePicture();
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
    submit(m, frameStartNs_);
    frameStartNs_ = nowNs;
}

void Recorder::lastPicture(const machine::Machine& m, std::int64_t nowNs) {
    if (lastTaken_) return;
    submit(m, frameStartNs_);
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
    file_.discard();
    takeVideoLibraryMessages();
}

}  // namespace host
