#pragma once
// A front end: the host side of one run. It implements the machine's
// HostPort; the parts every front end shares (console, standard input,
// clock) live here.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/cli/options.h"
#include "host/io/console.h"
#include "host/record/progress.h"
#include "host/record/recorder.h"
#include "host/script/key_script.h"
#include "host/script/screenshot.h"
#include "machine/host_port.h"
#include "machine/machine.h"

namespace host {

class FrontEnd : public machine::HostPort {
public:
    // The options' key script was checked before the front end was made.
    explicit FrontEnd(const Options& options) : options_(options) {
        std::string error;
        if (auto script = KeyScript::parse(options.keys, error)) keyScript_ = std::move(*script);
    }

    // Set up what the front end needs (window, terminal modes). On failure,
    // say what failed in `error`.
    virtual bool open(machine::Machine& machine, std::string& error) = 0;
    // Give everything back. Called once, after the program ended.
    virtual void close(machine::Machine& machine) = 0;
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

    // The program is ending: a run that drew nothing keeps the picture it
    // left, for the screenshot and the recording.
    void programEnding(machine::Machine& machine) override;

    // Keys scripted for a frame go down as the frame starts; a recording
    // takes its picture.
    void frameStarting(machine::Machine& machine, std::int32_t frame) override;

    // Another run on a fresh machine (--repeat, the screensaver), the last
    // run's machine still alive: what was shown of it is forgotten, the
    // screenshot and the recording watch the new one, and scripted keys and
    // the recording count frames and emulated time on from where the last
    // run stopped.
    virtual void startNextRun(machine::Machine& previous, machine::Machine& next);

    // --record: the recording, already open, that this front end feeds from
    // open() to close(). Owned by the caller.
    void setRecorder(Recorder* recorder) { recorder_ = recorder; }

    ConsoleWriter& console() { return console_; }
    KeyScript& keyScript() { return keyScript_; }
    const Options& options() const { return options_; }
    // The --screenshot or --record file could not be written (already said
    // on stderr).
    bool outputFailed() const { return outputFailed_; }

protected:
    // --screenshot and --record: watch the pictures from open() on, write
    // them at close().
    void startOutputs(machine::Machine& machine);
    void finishOutputs(machine::Machine& machine);
    // Headless: a progress bar for the recording on an interactive stderr,
    // counting to where the run will end.
    void showRecordingProgress();
    ProgressGoal progressGoal() const;

    const Options& options_;
    std::unique_ptr<Screenshot> screenshot_;
    Recorder* recorder_ = nullptr;
    std::unique_ptr<ProgressBar> progress_;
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

    // Emulated time since the first run started.
    std::int64_t sequenceNs(const machine::Machine& machine) const {
        return emulatedBeforeNs_ + machine.clock.emulatedNs();
    }

    // What every pump() does first: a terminating signal (see
    // host/io/termination_signals.h) becomes the machine's request to quit,
    // and the scripted keys due by now go down. True when any key went down.
    bool pumpCommon(machine::Machine& machine);

private:
    // The shut-down is about to clear the last picture.
    static void beforeClear(void* self);
};

// The front ends a build has: the native program's, the node build's, the
// page's.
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
