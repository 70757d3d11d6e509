/*
 * Picks the front end for the chosen display, opens it on the machine, and hands this choice to
 * the runner as a callback. A window that fails to open gives way to the terminal only under Auto;
 * a display asked for by name just fails with its error.
 */
#include "host/native/native_front_ends.h"

#include <memory>
#include <string>

#include <unistd.h>

#include "host/headless/headless.h"
#include "host/terminal/terminal.h"
#include "host/window/window.h"

namespace host {

namespace {

std::unique_ptr<FrontEnd> openFrontEnd(const Options& options, Recorder* recorder, machine::Machine& machine,
                                       std::string& error) {
    std::unique_ptr<FrontEnd> frontEnd;
    switch (options.display) {
        case DisplayKind::Auto:
        case DisplayKind::Window: frontEnd = makeWindowFrontEnd(options); break;
        case DisplayKind::Terminal: frontEnd = std::make_unique<TerminalFrontEnd>(options); break;
        default: frontEnd = std::make_unique<HeadlessFrontEnd>(options); break;
    }
    // Set before open, here and on the fallback, so the recorder is in place while the front end
    // opens.
    if (recorder) frontEnd->setRecorder(recorder);
    if (frontEnd->open(machine, error)) return frontEnd;
    if (options.display == DisplayKind::Auto && isatty(1)) {
        // No window here: the terminal standard output is on will do.
        frontEnd = std::make_unique<TerminalFrontEnd>(options);
        if (recorder) frontEnd->setRecorder(recorder);
        std::string terminalError;
        if (frontEnd->open(machine, terminalError)) return frontEnd;
        // Both reasons are reported, the window's first.
        error += "; " + terminalError;
    }
    return nullptr;
}

}  // namespace

FrontEndChoice nativeFrontEnds() { return FrontEndChoice{nullptr, openFrontEnd}; }

}  // namespace host
