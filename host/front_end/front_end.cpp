/*
 * Carries a front end through its runs: open() queues the outputs and points them at the machine,
 * pump(), waitForInput() and frameStarting() bring in scripted keys ahead of the derived class's
 * own part, and close() writes the outputs. Frame starts and program ends reach the outputs
 * through calls made here, clears through a hook set on the machine's graphics. Two running
 * totals, framesBefore_ and emulatedBeforeNs_, tie the runs together: keys and outputs are timed
 * by total plus the current machine's count, so startNextRun() adds the finished run in before the
 * next one begins.
 */
#include "host/front_end/front_end.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include <unistd.h>

#include "app/driver.h"
#include "host/io/termination_signals.h"
#include "host/record/progress.h"
#include "host/script/screenshot.h"
#include "machine/machine.h"

namespace host {

namespace {

// --screenshot: the last picture of each run, written at close; a run that
// follows another starts afresh.
class ScreenshotOutput : public RunOutput {
public:
    explicit ScreenshotOutput(std::string path) : path_(std::move(path)) {}
    // Replacing the Screenshot drops the previous run's picture. The other methods use screenshot_
    // unchecked, so a machine has to be watched before any of them is called.
    void watch(machine::Machine& machine) override { screenshot_ = std::make_unique<Screenshot>(machine); }
    void beforeClear(const machine::Machine&, std::int64_t) override { screenshot_->keep(); }
    void programEnding(const machine::Machine&, std::int64_t) override { screenshot_->programEnding(); }
    bool finish(const machine::Machine&, std::int64_t, std::string& error) override {
        return screenshot_->write(path_, error);
    }

private:
    std::string path_;
    std::unique_ptr<Screenshot> screenshot_;
};

// --record: the recording goes on across runs; its picture is the one the
// last frame left.
class RecordingOutput : public RunOutput {
public:
    RecordingOutput(Recorder& recorder, std::string path) : recorder_(recorder), path_(std::move(path)) {}
    void frameStarting(const machine::Machine& machine, std::int64_t, std::int64_t nowNs) override {
        recorder_.frameStarting(machine, nowNs);
    }
    void beforeClear(const machine::Machine& machine, std::int64_t nowNs) override {
        recorder_.lastPicture(machine, nowNs);
    }
    void programEnding(const machine::Machine& machine, std::int64_t nowNs) override {
        recorder_.lastPicture(machine, nowNs);
    }
    bool finish(const machine::Machine& machine, std::int64_t nowNs, std::string& error) override {
        // A recorder that is not open has nothing to finish, and that counts as success.
        if (!recorder_.isOpen()) return true;
        if (!recorder_.finish(machine, nowNs, error)) return false;
        if (isatty(2)) {
            // Someone is watching: say what was made.
            std::error_code sizeError;
            // The error_code overload does not throw: if the size cannot be read, the summary gets
            // 0 and the finished recording still counts as a success.
            const auto bytes = std::filesystem::file_size(path_, sizeError);
            std::fprintf(stderr, "crawlers: %s\n",
                         recordingSummary(path_, recorder_.framesWritten(), recorder_.recordedNs(),
                                          sizeError ? 0 : static_cast<std::int64_t>(bytes))
                             .c_str());
        }
        return true;
    }

private:
    Recorder& recorder_;
    std::string path_;
};

// The recording's progress, redrawn as each frame starts and taken away
// before anything else is written at the end.
class ProgressOutput : public RunOutput {
public:
    ProgressOutput(const Recorder& recorder, const ProgressGoal& goal) : recorder_(recorder), bar_(true, goal) {}
    void frameStarting(const machine::Machine&, std::int64_t frame, std::int64_t nowNs) override {
        bar_.update(frame, recorder_.recordedNs(nowNs));
    }
    bool finish(const machine::Machine&, std::int64_t, std::string&) override {
        bar_.clear();
        return true;
    }

private:
    const Recorder& recorder_;
    ProgressBar bar_;
};

}  // namespace

FrontEnd::FrontEnd(const Options& options) : options_(options) {
    std::string error;
    // When the keys do not parse, keyScript_ stays default-constructed and the reason in `error`
    // is dropped.
    if (auto script = KeyScript::parse(options.keys, error)) keyScript_ = std::move(*script);
}

FrontEnd::~FrontEnd() = default;

std::int64_t FrontEnd::monotonicNs() {
    // steady_clock never steps back when the system time is changed, but its zero point is
    // arbitrary: use differences between two readings, not a reading by itself.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool FrontEnd::open(machine::Machine& machine, std::string& error) {
    if (!onOpen(machine, error)) return false;
    // Finished in the reverse order: the progress bar goes before anything
    // else is said, and the screenshot is written before the recording.
    if (recorder_) attachOutput(std::make_unique<RecordingOutput>(*recorder_, options_.recordPath));
    if (!options_.screenshotPath.empty()) attachOutput(std::make_unique<ScreenshotOutput>(options_.screenshotPath));
    if (recorder_ && showsRecordingProgress() && isatty(2)) {
        attachOutput(std::make_unique<ProgressOutput>(*recorder_, progressGoal()));
    }
    // Until here watched_ is null, so attachOutput() has just queued the outputs. This call shows
    // them all the machine, once each; setting watched_ earlier would make them watch it twice.
    watch(machine);
    return true;
}

ProgressGoal FrontEnd::progressGoal() const {
    // --repeat and the screensaver start again at the time limit: only a
    // key ends them.
    const bool repeating = options_.repeat || isScreensaver(options_);
    const auto limitNs = static_cast<std::int64_t>(app::TIME_LIMIT_SECONDS * 1e9);
    ProgressGoal goal;
    // A run that does not repeat keeps the time limit as its goal even when the script also ends
    // it at a frame: endNs and endFrame are then both set.
    if (!repeating) goal.endNs = limitNs;
    const ScriptedEnd end = keyScript_.end();
    if (end.kind == ScriptedEnd::Kind::Frame) goal.endFrame = end.at;
    // With a limit of 60 s, a scripted end at 90 s gives a goal of 60 s, but 90 s when the run
    // repeats, since the limit then ends nothing.
    if (end.kind == ScriptedEnd::Kind::Time) goal.endNs = repeating ? end.at : std::min(end.at, limitNs);
    return goal;
}

void FrontEnd::close(machine::Machine& machine) {
    onClose(machine);
    // flush() goes first: while output is held it moves the converted text to the held part, which
    // release() then writes. The other way round, release() would miss what is still in the
    // buffer.
    console_.flush();
    console_.release();
    unwatch();
    // Read once, so that all outputs are finished at the same emulated time, however long writing
    // one of them takes.
    const std::int64_t now = sequenceNs(machine);
    for (auto output = outputs_.rbegin(); output != outputs_.rend(); ++output) {
        // Each output gets its own error string, and a failure does not stop the loop: the
        // remaining outputs are still written.
        if (std::string error; !(*output)->finish(machine, now, error)) {
            std::fprintf(stderr, "crawlers: %s\n", error.c_str());
            outputFailed_ = true;
        }
    }
    outputs_.clear();
    recorder_ = nullptr;
}

void FrontEnd::attachOutput(std::unique_ptr<RunOutput> output) {
    outputs_.push_back(std::move(output));
    if (watched_ == nullptr) return;
    outputs_.back()->watch(*watched_);
    // Needed for a first output attached after open(): watch() sets no hook while there are no
    // outputs.
    watched_->graphics.setClearHook(&FrontEnd::beforeClear, this);
}

void FrontEnd::watch(machine::Machine& machine) {
    watched_ = &machine;
    for (const auto& output : outputs_) output->watch(machine);
    if (!outputs_.empty()) machine.graphics.setClearHook(&FrontEnd::beforeClear, this);
}

void FrontEnd::unwatch() {
    // The hook is removed before watched_ is cleared, because beforeClear() dereferences watched_
    // unchecked. With nothing watched this does nothing, so a second call does no harm.
    if (watched_ != nullptr) watched_->graphics.setClearHook(nullptr, nullptr);
    watched_ = nullptr;
}

void FrontEnd::beforeClear(void* self) {
    auto* frontEnd = static_cast<FrontEnd*>(self);
    const machine::Machine& machine = *frontEnd->watched_;
    const std::int64_t now = frontEnd->sequenceNs(machine);
    for (const auto& output : frontEnd->outputs_) output->beforeClear(machine, now);
}

bool FrontEnd::takeSharedInput(machine::Machine& machine) {
    if (terminationSignal() != 0 && !machine.quitRequested()) machine.requestQuit();
    // Keys are due by time since the first run started: with 40 s of earlier runs and 5 s on this
    // machine's clock, a key set for 45 s goes down now.
    const std::int64_t now = sequenceNs(machine);
    if (!keyScript_.deliverDue(machine, now)) return false;
    lastKeyDownNs_ = now;
    return true;
}

void FrontEnd::pump(machine::Machine& machine) {
    takeSharedInput(machine);
    onPump(machine);
}

bool FrontEnd::waitForInput(machine::Machine& machine, std::int64_t maxWaitNs) {
    // What the program wrote before it waits (a prompt has no line end) is
    // on the screen before the wait, and before anything said about it.
    console_.flush();
    // After a false from onWait() the wait ends at once: no signal is looked at and no scripted
    // key goes down.
    if (!onWait(machine, maxWaitNs)) return false;
    // The argument is evaluated before the call, so due keys are already down when onWaited()
    // decides whether input can still come.
    return onWaited(machine, takeSharedInput(machine));
}

bool FrontEnd::onWaited(machine::Machine& machine, bool) {
    onPump(machine);
    return !machine.quitRequested();
}

void FrontEnd::frameStarting(machine::Machine& machine, std::int32_t frame) {
    lastFrame_ = frame;
    // If the earlier runs came to 300 frames, this run's frame 1 is frame 301 for the script and
    // the outputs, while onFrameStarting() below gets the run's own number, 1.
    if (keyScript_.deliverForFrame(machine, framesBefore_ + frame)) lastKeyDownNs_ = sequenceNs(machine);
    // Reading the clock counts the statements so far: only for an output.
    if (!outputs_.empty()) {
        const std::int64_t now = sequenceNs(machine);
        for (const auto& output : outputs_) output->frameStarting(machine, framesBefore_ + frame, now);
    }
    onFrameStarting(machine, frame);
}

void FrontEnd::programEnding(machine::Machine& machine) {
    const std::int64_t now = sequenceNs(machine);
    for (const auto& output : outputs_) output->programEnding(machine, now);
}

void FrontEnd::startNextRun(machine::Machine& previous, machine::Machine& next) {
    framesBefore_ += lastFrame_;
    // Back to zero so that a run which ends before its first frame does not add the previous run's
    // frames a second time.
    lastFrame_ = 0;
    // The previous machine's clock is read here for the last time; from now on sequenceNs() adds
    // the new machine's clock to this total.
    emulatedBeforeNs_ += previous.clock.emulatedNs();
    if (watched_ != nullptr) {
        // The old machine must lose its hook first. watch() just moves watched_ on, so a late
        // clear on the old machine would otherwise be reported to the outputs as one on the new.
        unwatch();
        watch(next);
    }
    onNextRun(next);
}

}  // namespace host
