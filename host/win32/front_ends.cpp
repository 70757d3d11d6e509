#include "host/win32/front_ends.h"

#include <memory>
#include <string>

#include "host/headless/headless.h"

namespace host::win32 {

namespace {

std::string refuse(const Options& options) {
    if (options.display == DisplayKind::Terminal) return "this build has no terminal display (a window or headless)";
    if (options.display != DisplayKind::Headless) return "this build has no window yet (--display=headless)";
    return {};
}

}  // namespace

FrontEndChoice frontEnds() { return FrontEndChoice{refuse, openFrontEndOf<HeadlessFrontEnd>}; }

}  // namespace host::win32
