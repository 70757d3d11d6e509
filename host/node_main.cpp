// The program built for node (emscripten): the native command line, run
// headless, for tests that compare it with the native program.
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "host/run/run.h"

namespace {

std::string refuse(const host::Options& options) {
    if (options.display == host::DisplayKind::Window || options.display == host::DisplayKind::Terminal) {
        return "this build has no window and no terminal display; use --display=headless";
    }
    if (!options.screenshotPath.empty()) return "this build cannot write PNG screenshots (--screenshot)";
    if (!options.recordPath.empty()) return "this build cannot record (--record)";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return host::runMain(arguments, host::FrontEndChoice{refuse, host::openFrontEndOf<host::HeadlessFrontEnd>});
}
