// The program on a web page (emscripten): the web page's script turns the URL's
// query into the command line, so a bad value gets the command line's own
// message; what only a terminal or a file system can do is refused.
#include <cstdio>
#include <string>
#include <vector>

#include <emscripten.h>

#include "host/run/run.h"
#include "host/web/web_front_end.h"

// The run is over, with the exit status the command line would give.
// JavaScript inside: not C++ to format.
// clang-format off
EM_JS(void, crawlersEnded, (int status), { Module.crawlersWebPage.ended(status); });
// clang-format on

namespace {

std::string refuse(const host::Options& options) {
    const char* option = nullptr;
    if (options.display != host::DisplayKind::Auto) option = "display";
    else if (!options.tracePath.empty()) option = "trace";
    else if (!options.screenshotPath.empty()) option = "screenshot";
    else if (!options.recordPath.empty()) option = "record";
    else if (options.scale != 0) option = "scale";
    else if (options.fullscreen) option = "fullscreen";
    else if (options.terminalGraphics != host::TerminalGraphicsOption::Auto) option = "terminal-graphics";
    if (!option) return {};
    return std::string("option '--") + option + "' is not available on the page";
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = host::runMain(arguments, host::FrontEndChoice{refuse, host::openFrontEndOf<host::WebFrontEnd>});
    // A main that handed control to the browser on the way returned to it
    // long ago: the web page hears of the end from here.
    std::fflush(stdout);
    std::fflush(stderr);
    crawlersEnded(status);
    return status;
}
