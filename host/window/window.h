#pragma once
// The window front end, as the rest of the host sees it: no SDL here.

#include <memory>

#include "host/cli/options.h"
#include "host/front_end/front_end.h"

namespace host {

std::unique_ptr<FrontEnd> makeWindowFrontEnd(const Options& options);

// The maker as the window's module hands it over (host/window/on_demand/).
using WindowFrontEndMaker = std::unique_ptr<FrontEnd> (*)(const Options&);

}  // namespace host
