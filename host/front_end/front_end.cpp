#include "host/front_end/front_end.h"

#include <cstdio>
#include <ctime>

#include "machine/machine.h"

namespace host {

std::int64_t FrontEnd::monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FrontEnd::sleepNs(std::int64_t ns) {
    if (ns <= 0) return;
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

bool FrontEnd::deliverScriptedKeys(machine::Machine& machine) {
    return keyScript_.deliverDue(machine, machine.clock.emulatedNs());
}

void FrontEnd::startScreenshot(machine::Machine& machine) {
    if (!options_.screenshotPath.empty()) screenshot_ = std::make_unique<ScreenshotRecorder>(machine);
}

void FrontEnd::finishScreenshot() {
    if (!screenshot_) return;
    std::string error;
    if (!screenshot_->write(options_.screenshotPath, error)) {
        std::fprintf(stderr, "crawlers: %s\n", error.c_str());
        screenshotFailed_ = true;
    }
    screenshot_.reset();
}

}  // namespace host
