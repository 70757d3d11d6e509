#include "host/front_end/front_end.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include "app/driver.h"
#include "host/io/termination_signals.h"
#include "machine/machine.h"

namespace host {

std::int64_t FrontEnd::monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool FrontEnd::pumpCommon(machine::Machine& machine) {
    if (terminationSignal() != 0 && !machine.quitRequested()) machine.requestQuit();
    const std::int64_t now = sequenceNs(machine);
    if (!keyScript_.deliverDue(machine, now)) return false;
    lastKeyDownNs_ = now;
    return true;
}

void FrontEnd::frameStarting(machine::Machine& machine, std::int32_t frame) {
    lastFrame_ = frame;
    if (keyScript_.deliverForFrame(machine, framesBefore_ + frame)) lastKeyDownNs_ = sequenceNs(machine);
    if (!recorder_) return;
    const std::int64_t now = sequenceNs(machine);
    recorder_->frameStarting(machine, now);
    if (progress_) progress_->update(framesBefore_ + frame, recorder_->recordedNs(now));
}

void FrontEnd::programEnding(machine::Machine& machine) {
    if (screenshot_) screenshot_->programEnding();
    if (recorder_) recorder_->lastPicture(machine, sequenceNs(machine));
}

void FrontEnd::startNextRun(machine::Machine& previous, machine::Machine& next) {
    framesBefore_ += lastFrame_;
    lastFrame_ = 0;
    emulatedBeforeNs_ += previous.clock.emulatedNs();
    if (watched_ != nullptr) {
        previous.graphics.setClearHook(nullptr, nullptr);
        screenshot_.reset();
        startOutputs(next);
    }
}

void FrontEnd::startOutputs(machine::Machine& machine) {
    watched_ = &machine;
    if (!options_.screenshotPath.empty()) screenshot_ = std::make_unique<Screenshot>(machine, false);
    if (screenshot_ || recorder_) machine.graphics.setClearHook(&FrontEnd::beforeClear, this);
}

void FrontEnd::beforeClear(void* self) {
    auto* frontEnd = static_cast<FrontEnd*>(self);
    if (frontEnd->screenshot_) frontEnd->screenshot_->keep();
    if (frontEnd->recorder_)
        frontEnd->recorder_->lastPicture(*frontEnd->watched_, frontEnd->sequenceNs(*frontEnd->watched_));
}

void FrontEnd::showRecordingProgress() {
    if (recorder_ && isatty(2)) progress_ = std::make_unique<ProgressBar>(true, progressGoal());
}

ProgressGoal FrontEnd::progressGoal() const {
    // --repeat and the screensaver start again at the time limit: only a
    // key ends them.
    const bool repeating = options_.repeat || isScreensaver(options_);
    const auto limitNs = static_cast<std::int64_t>(app::TIME_LIMIT_SECONDS * 1e9);
    ProgressGoal goal;
    if (!repeating) goal.endNs = limitNs;
    const ScriptedEnd end = keyScript_.end();
    if (end.kind == ScriptedEnd::Kind::Frame) goal.endFrame = end.at;
    if (end.kind == ScriptedEnd::Kind::Time) goal.endNs = repeating ? end.at : std::min(end.at, limitNs);
    return goal;
}

void FrontEnd::finishOutputs(machine::Machine& machine) {
    if (watched_ != nullptr) watched_->graphics.setClearHook(nullptr, nullptr);
    watched_ = nullptr;
    if (progress_) progress_->clear();
    progress_.reset();
    std::string error;
    if (screenshot_ && !screenshot_->write(options_.screenshotPath, error)) {
        std::fprintf(stderr, "crawlers: %s\n", error.c_str());
        outputFailed_ = true;
    }
    screenshot_.reset();
    if (recorder_ && recorder_->isOpen()) {
        if (!recorder_->finish(machine, sequenceNs(machine), error)) {
            std::fprintf(stderr, "crawlers: %s\n", error.c_str());
            outputFailed_ = true;
        } else if (isatty(2)) {
            // Someone is watching: say what was made.
            std::error_code sizeError;
            const auto bytes = std::filesystem::file_size(options_.recordPath, sizeError);
            std::fprintf(stderr, "crawlers: %s\n",
                         recordingSummary(options_.recordPath, recorder_->framesWritten(), recorder_->recordedNs(),
                                          sizeError ? 0 : static_cast<std::int64_t>(bytes))
                             .c_str());
        }
    }
    recorder_ = nullptr;
}

}  // namespace host
