#include "host/run/run.h"

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "app/driver.h"
#include "host/cli/exit_status.h"
#include "host/cli/help.h"
#include "host/cli/options.h"
#include "host/front_end/front_end.h"
#include "host/io/encoding.h"
#include "host/io/output_file.h"
#include "host/io/termination_signals.h"
#include "host/record/frame_encoder.h"
#include "host/record/recorder.h"
#include "host/script/key_script.h"
#include "host/script/screenshot.h"
#include "host/script/trace.h"
#include "machine/machine.h"
#include "runtime/startup.h"

namespace host {

std::int64_t localTimeOfDayNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now.tv_sec);
#else
    localtime_r(&now.tv_sec, &local);
#endif
    const std::int64_t seconds = (local.tm_hour * 60LL + local.tm_min) * 60LL + local.tm_sec;
    return seconds * 1'000'000'000LL + now.tv_nsec;
}

namespace {

int usageError(const std::string& message) {
    std::fprintf(stderr, "crawlers: %s\nTry 'crawlers --help' for more information.\n", message.c_str());
    return EXIT_BAD_COMMAND_LINE;
}

// For the trace's last line.
std::string howTheRunEnded(const rt::RunResult& result, const FrontEnd& frontEnd) {
    switch (terminationSignal()) {
        case 0: break;
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGQUIT: return "SIGQUIT";
        default: return "signal " + std::to_string(terminationSignal());
    }
    if (result.runtimeErrorCode == 0) {
        const std::string reason = frontEnd.endReason();
        return reason.empty() ? "normal end" : reason;
    }
    char code[16];
    std::snprintf(code, sizeof code, result.runtimeErrorCode < 256 ? "%u" : "0x%04X",
                  static_cast<unsigned>(result.runtimeErrorCode));
    return std::string("run-time error ") + code;
}

// The machine's day starts at `startOfDayNs`: on the wall clock for a window
// or terminal, emulated for a headless run.
void startClock(machine::Machine& machine, FrontEnd& frontEnd, const Options& options, std::int64_t startOfDayNs) {
    machine.clock.start(frontEnd.usesWallClock() ? machine::Clock::Source::Wall : machine::Clock::Source::Emulated,
                        startOfDayNs, frontEnd.monotonicNs());
    // On screen the program keeps the reference machine's pace (or a
    // multiple of it); headless runs and --speed=max never wait.
    if (frontEnd.usesWallClock() && options.speed != SpeedMode::Max) {
        machine.clock.setPaceFactor(options.speed == SpeedMode::Factor ? options.speedFactor : 1.0);
    }
}

void prepareProcess() {
    std::setlocale(LC_ALL, "");
    // A reader that goes away must not kill the program: it still ends in order.
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Nor a file-size limit: the write fails with "File too large", the
    // message says so and the temporary file goes.
#if defined(SIGXFSZ)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// --help or --version: the text, and the status for it.
int showText(const Options& options) {
    // A full disk or a closed pipe must not pass for a shown text.
    const std::string text = options.help ? helpText() : versionText();
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "crawlers: cannot write the %s text: %s\n", options.help ? "help" : "version",
                     std::strerror(errno));
        return EXIT_OUTPUT_FAILED;
    }
    return 0;
}

// The display the options ask for, where this build can give it; a
// command-line error when it cannot, or empty.
std::string settleDisplay(Options& options, const FrontEndChoice& frontEnds) {
    if (std::string windowError = resolveScreensaverWindow(options, std::getenv("XSCREENSAVER_WINDOW"));
        !windowError.empty()) {
        return windowError;
    }
    return frontEnds.refuse ? frontEnds.refuse(options) : std::string();
}

int outputFailure(const std::string& error) {
    std::fprintf(stderr, "crawlers: %s\n", error.c_str());
    return EXIT_OUTPUT_FAILED;
}

// The trace, the screenshot's path and the recording, each found writable
// now rather than after a three-minute run. 0, or the status to end with.
int openOutputs(const Options& options, TraceWriter& trace, std::optional<Recorder>& recorder) {
    if (std::string error; !options.tracePath.empty() && !trace.open(options.tracePath, error)) {
        return outputFailure(error);
    }
    // The same test the picture's own file makes when it is written.
    if (std::string error; !options.screenshotPath.empty()) {
        OutputFile probe;
        if (!probe.open(options.screenshotPath, error)) return outputFailure(error);
    }
    if (options.recordPath.empty()) return 0;
    RecordSettings settings;
    settings.format = *recordFormatForPath(options.recordPath);
    settings.scale = options.recordScale > 0 ? options.recordScale : defaultRecordScale(settings.format);
    settings.maxFps = options.recordFps;
    settings.fourThree = options.aspect == Aspect::FourThree;
    // Only a run that records has a recorder: its picture alone is 1 MB.
    recorder.emplace();
    if (std::string error; !recorder->open(options.recordPath, settings, 0, error)) return outputFailure(error);
    return 0;
}

// A fresh machine for each run, made as the options say.
class MachineMaker {
public:
    explicit MachineMaker(const Options& options) : commandTail_(commandTailFromArguments(options.tail)) {
        config_.standardInput = describeDescriptor(0);
        config_.standardOutput = describeDescriptor(1);
        config_.paletteSize = options.paletteSize == 8 ? machine::PaletteSize::Eight : machine::PaletteSize::Sixteen;
    }
    std::unique_ptr<machine::Machine> operator()() const {
        auto m = std::make_unique<machine::Machine>(config_);
        m->setCommandTail(commandTail_);
        return m;
    }

private:
    machine::MachineConfig config_;
    std::vector<std::uint8_t> commandTail_;
};

// The program, once, or again on a fresh machine for as long as the time
// limit is what ends it (the screensaver, --repeat): the next run starts at
// the time the last one ended, so its seed is new. `machine` is the last
// run's at the end.
rt::RunResult runTheProgram(const Options& options, FrontEnd& frontEnd, const MachineMaker& makeMachine,
                            std::unique_ptr<machine::Machine>& machine, TraceWriter& trace) {
    // Only a trace watches the steps; without one the inner loop makes no call.
    std::optional<app::CrawlerObserverScope> observing;
    if (trace.isOpen()) observing.emplace(trace);
    const bool repeating = options.repeat || isScreensaver(options);
    std::int64_t startOfDay = options.clockOfDayNs ? *options.clockOfDayNs : localTimeOfDayNs();
    for (int run = 1;; ++run) {
        machine->attachHost(&frontEnd);
        startClock(*machine, frontEnd, options, startOfDay);
        if (run > 1) trace.startRun(run, startOfDay);
        const rt::RunResult result = rt::startUp(*machine, app::crawlersMain);
        if (!repeating || app::lastStopCause() != app::StopCause::TimeLimit || machine->quitRequested()) {
            return result;
        }
        // On a whole hundredth, as --clock gives it, so a run of the sequence
        // can be had again on its own.
        constexpr std::int64_t NS_PER_HUNDREDTH = 10'000'000;
        const std::int64_t endOfRun = machine->clock.nowOfDayNs(&frontEnd);
        startOfDay = (endOfRun + NS_PER_HUNDREDTH - 1) / NS_PER_HUNDREDTH * NS_PER_HUNDREDTH;
        std::unique_ptr<machine::Machine> next = makeMachine();
        frontEnd.startNextRun(*machine, *next);
        machine->attachHost(nullptr);
        machine = std::move(next);
    }
}

// The files finished and the status the run ends with.
int finishRun(const rt::RunResult& result, FrontEnd& frontEnd, machine::Machine& machine, TraceWriter& trace) {
    // The program has ended: finishing the files (a recording's last
    // frames take a while to encode) is not a program that will not end.
    cancelSignalGrace();
    frontEnd.close(machine);
    machine.attachHost(nullptr);
    // A trace, screenshot or recording that did not land must not look like success.
    if (std::string error; !trace.finish(howTheRunEnded(result, frontEnd), error)) return outputFailure(error);
    if (frontEnd.outputFailed()) return EXIT_OUTPUT_FAILED;
    if (frontEnd.displayLost()) return EXIT_NO_DISPLAY;
    // Ended by a signal (or a terminal that went away): the status shells expect.
    if (const int signal = terminationSignal(); signal != 0) return EXIT_SIGNAL_BASE + signal;
    return result.exitCode;
}

}  // namespace

int runMain(const std::vector<std::string>& arguments, const FrontEndChoice& frontEnds) {
    prepareProcess();
    const ParseResult parsed = parseOptions(arguments);
    if (!parsed.error.empty()) return usageError(parsed.error);
    Options options = parsed.options;
    if (std::string keysError; !KeyScript::parse(options.keys, keysError)) return usageError(keysError);
    if (options.help || options.version) return showText(options);
    if (const std::string refusal = settleDisplay(options, frontEnds); !refusal.empty()) return usageError(refusal);

    // From here on SIGINT, SIGTERM, SIGHUP and SIGQUIT end the run in order.
    TerminationSignals signals;
    TraceWriter trace;
    std::optional<Recorder> recorder;
    if (const int status = openOutputs(options, trace, recorder); status != 0) return status;

    const MachineMaker makeMachine(options);
    std::unique_ptr<machine::Machine> machine = makeMachine();
    std::string error;
    const std::unique_ptr<FrontEnd> frontEnd =
        frontEnds.open(options, recorder && recorder->isOpen() ? &*recorder : nullptr, *machine, error);
    if (!frontEnd) {
        std::fprintf(stderr, "crawlers: %s\n", error.c_str());
        return EXIT_NO_DISPLAY;
    }
    const rt::RunResult result = runTheProgram(options, *frontEnd, makeMachine, machine, trace);
    return finishRun(result, *frontEnd, *machine, trace);
}

}  // namespace host
