/*
 * Makes the SDL front end still unopened: onOpen later creates its window.
 */
#include "host/window/window.h"

#include "host/window/sdl_window.h"

namespace host {

std::unique_ptr<FrontEnd> makeWindowFrontEnd(const Options& options) {
    return std::make_unique<WindowFrontEnd>(options);
}

}  // namespace host
