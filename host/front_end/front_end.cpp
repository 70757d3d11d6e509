#include "host/front_end/front_end.h"

#include <cstdio>

#include "host/io/termination_signals.h"
#include "machine/machine.h"

namespace host {

std::int64_t FrontEnd::monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool FrontEnd::pumpCommon(machine::Machine& machine) {
    if (terminationSignal() != 0 && !machine.quitRequested()) machine.requestQuit();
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
