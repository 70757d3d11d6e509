#pragma once
// A front end: the host side of one run. It implements the machine's
// HostPort. The sequence every front end shares (outputs attached at open
// and written at close, termination signals and scripted keys at each pump,
// the bookkeeping of runs that follow one another) is the base's; a front
// end supplies only its own part through the hooks below.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/cli/options.h"
#include "host/io/console.h"
#include "host/record/progress.h"
#include "host/record/recorder.h"
#include "host/script/key_script.h"
#include "machine/host_port.h"
#include "machine/machine.h"

namespace host {

// Something that watches the pictures of a run from the front end's open()
// to its close() (the screenshot, the recording, its progress bar). Times
// are emulated, counted from the start of the first run.
class RunOutput {
public:
    virtual ~RunOutput() = default;
    // A machine to watch: the first at open(), a fresh one for each run
    // that follows (--repeat, the screensaver).
    virtual void watch(machine::Machine& /*machine*/) {}
    // `frame` counts on from the first run's first frame (1).
    virtual void frameStarting(const machine::Machine& /*machine*/, std::int64_t /*frame*/, std::int64_t /*nowNs*/) {}
    // The machine is about to clear a picture that was drawn on.
    virtual void beforeClear(const machine::Machine& /*machine*/, std::int64_t /*nowNs*/) {}
    virtual void programEnding(const machine::Machine& /*machine*/, std::int64_t /*nowNs*/) {}
    // close(): write what was watched. False with a reason when it could
    // not be.
    virtual bool finish(const machine::Machine& /*machine*/, std::int64_t /*nowNs*/, std::string& /*error*/) {
        return true;
    }
};

class FrontEnd : public machine::HostPort {
public:
    // The options' key script was checked before the front end was made.
    explicit FrontEnd(const Options& options);
    ~FrontEnd() override;

    // The front end's own set-up (onOpen), then the outputs the options ask
    // for watch the machine. On failure, what failed is in `error` and no
    // output was attached.
    bool open(machine::Machine& machine, std::string& error);
    // Called once, after the program ended: the front end gives back what
    // it took (onClose), the console is flushed, and the outputs are
    // written (a failure is said on stderr and kept for outputFailed()).
    void close(machine::Machine& machine);
    // A terminating signal (see host/io/termination_signals.h) becomes the
    // machine's request to quit, the scripted keys due by now go down, then
    // onPump.
    void pump(machine::Machine& machine) final;
    // The console's output flushed (the program waits: a prompt must show),
    // onWait, then the same as pump() but for onWaited in place of onPump.
    bool waitForInput(machine::Machine& machine, std::int64_t maxWaitNs) final;
    // Keys scripted for the frame go down, the outputs see the frame start,
    // then onFrameStarting.
    void frameStarting(machine::Machine& machine, std::int32_t frame) final;
    // A run that drew nothing keeps the picture it left, for the outputs.
    void programEnding(machine::Machine& machine) final;

    // Another run on a fresh machine (--repeat, the screensaver), the last
    // run's machine still alive: the outputs watch the new one, scripted
    // keys and the recording count frames and emulated time on from where
    // the last run stopped, then onNextRun.
    void startNextRun(machine::Machine& previous, machine::Machine& next);

    // Wall clock (window, terminal) or emulated time (headless).
    virtual bool usesWallClock() const = 0;
    // Why the front end itself ended the run, for the trace's last line;
    // empty when it did not.
    virtual std::string endReason() const { return {}; }
    // The display went away under the run (said on stderr): a failure.
    virtual bool displayLost() const { return false; }

    void consoleOutput(std::span<const std::uint8_t> bytes) override { console_.write(bytes); }
    machine::InputRead readStandardInput(std::uint8_t& byte) override { return input_.readByte(byte); }
    std::int64_t monotonicNs() override;

    // --record: the recording, already open, that this front end feeds from
    // open() to close(). Owned by the caller; set before open().
    void setRecorder(Recorder* recorder) { recorder_ = recorder; }
    // Another output to feed, from open() (or now, when already open) to
    // close(). Outputs hear of frames and clears in the order they were
    // attached, and are finished in the reverse order.
    void attachOutput(std::unique_ptr<RunOutput> output);

    ConsoleWriter& console() { return console_; }
    KeyScript& keyScript() { return keyScript_; }
    const Options& options() const { return options_; }
    // The --screenshot or --record file could not be written (already said
    // on stderr).
    bool outputFailed() const { return outputFailed_; }

protected:
    // Emulated time of the runs before this one: this run's clock starts
    // there on the scripted keys' timeline.
    std::int64_t earlierRunsNs() const { return emulatedBeforeNs_; }
    // On the scripted keys' timeline, when a scripted key last went down.
    std::int64_t lastKeyDownNs() const { return lastKeyDownNs_; }

private:
    // ---- The front end's own part ---------------------------------------
    // Set up what the front end needs (window, terminal modes). On failure,
    // say what failed in `error` and leave nothing behind.
    virtual bool onOpen(machine::Machine& machine, std::string& error) = 0;
    // Give back what onOpen took. Called once, before the outputs are
    // written.
    virtual void onClose(machine::Machine& machine) = 0;
    // The rest of a pump: the front end's own input (events, the terminal's
    // bytes) to the machine, and the picture shown if it changed.
    virtual void onPump(machine::Machine& /*machine*/) {}
    // The front end's own wait for input, at most `maxWaitNs`, before the
    // shared part of the pump. False when no input can come any more: the
    // wait ends there, without a pump.
    virtual bool onWait(machine::Machine& /*machine*/, std::int64_t /*maxWaitNs*/) { return true; }
    // After the wait's shared part (`keysWentDown`: a scripted key went
    // down): whether input can still come. By default the rest of a pump,
    // then true unless the machine was asked to quit.
    virtual bool onWaited(machine::Machine& machine, bool keysWentDown);
    virtual void onFrameStarting(machine::Machine& /*machine*/, std::int32_t /*frame*/) {}
    // What was shown of the last machine is forgotten.
    virtual void onNextRun(machine::Machine& /*next*/) {}
    // The recording's progress on an interactive stderr: for a front end
    // that shows nothing else there.
    virtual bool showsRecordingProgress() const { return false; }

    // Where the recording's progress bar counts to: where the run will end.
    ProgressGoal progressGoal() const;
    // The shared part of every pump; true when a scripted key went down.
    bool takeSharedInput(machine::Machine& machine);
    void watch(machine::Machine& machine);
    void unwatch();
    // The machine is about to clear a drawn picture: the outputs keep it.
    static void beforeClear(void* self);

    // Emulated time since the first run started.
    std::int64_t sequenceNs(const machine::Machine& machine) const {
        return emulatedBeforeNs_ + machine.clock.emulatedNs();
    }

    const Options& options_;
    Recorder* recorder_ = nullptr;
    std::vector<std::unique_ptr<RunOutput>> outputs_;
    machine::Machine* watched_ = nullptr;
    bool outputFailed_ = false;
    ConsoleWriter console_{1};
    InputReader input_{0};
    KeyScript keyScript_;
    // Frames and emulated time of the runs before this one.
    std::int64_t framesBefore_ = 0;
    std::int64_t emulatedBeforeNs_ = 0;
    std::int32_t lastFrame_ = 0;
    // Emulated time since the first run started when a scripted key last
    // went down.
    std::int64_t lastKeyDownNs_ = 0;
};

// The front ends a build has: the native program's, the node build's, the
// web page's.
struct FrontEndChoice {
    // Why this build cannot do what the options ask (a display it lacks, a
    // file it cannot write), or empty. Said as a command-line error.
    std::string (*refuse)(const Options& options) = nullptr;
    // The front end the options ask for, fed to `recorder` when there is
    // one, opened; nullptr with the reason in `error` when none could be.
    std::unique_ptr<FrontEnd> (*open)(const Options& options, Recorder* recorder, machine::Machine& machine,
                                      std::string& error) = nullptr;
};

// FrontEndChoice::open for a build with one kind of front end.
template <class Kind>
std::unique_ptr<FrontEnd> openFrontEndOf(const Options& options, Recorder* recorder, machine::Machine& machine,
                                         std::string& error) {
    auto frontEnd = std::make_unique<Kind>(options);
    if (recorder) frontEnd->setRecorder(recorder);
    if (!frontEnd->open(machine, error)) return nullptr;
    return frontEnd;
}

}  // namespace host
