/*
 * Pairs a check that turns down the terminal display with a function that opens the headless or
 * the window front end, both going by options.display.
 */
#include "host/win32/front_ends.h"

#include <memory>
#include <string>

#include "host/headless/headless.h"
#include "host/win32/window.h"

namespace host::win32 {

namespace {

std::string refuse(const Options& options) {
    if (options.display == DisplayKind::Terminal) return "this build has no terminal display (a window or headless)";
    return {};
}

std::unique_ptr<FrontEnd> openFrontEnd(const Options& options, Recorder* recorder, machine::Machine& machine,
                                       std::string& error) {
    if (options.display == DisplayKind::Headless)
        return openFrontEndOf<HeadlessFrontEnd>(options, recorder, machine, error);
    // Every display but Headless lands here, Terminal too; only refuse tells that one apart.
    return openFrontEndOf<WindowFrontEnd>(options, recorder, machine, error);
}

}  // namespace

FrontEndChoice frontEnds() { return FrontEndChoice{refuse, openFrontEnd}; }

}  // namespace host::win32
