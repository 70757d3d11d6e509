// The window of the native program, a module loaded when a run asks for
// the window: a headless or terminal run maps none of SDL's or X's
// libraries. A module that is not there is a window that cannot open, with
// the reason.
#include <memory>
#include <string>
#include <utility>

#include "host/front_end/front_end.h"
#include "host/io/modules/module.h"
#include "host/window/window.h"

namespace host {

namespace {

class MissingWindow : public FrontEnd {
public:
    MissingWindow(const Options& options, std::string reason) : FrontEnd(options), reason_(std::move(reason)) {}
    bool usesWallClock() const override { return true; }

private:
    bool onOpen(machine::Machine&, std::string& error) override {
        error = reason_;
        return false;
    }
    void onClose(machine::Machine&) override {}

    std::string reason_;
};

}  // namespace

std::unique_ptr<FrontEnd> makeWindowFrontEnd(const Options& options) {
    std::string error;
    const void* found = moduleSymbol("window", "crawlers_window_front_end", error);
    if (!found) return std::make_unique<MissingWindow>(options, error);
    return (*static_cast<const WindowFrontEndMaker*>(found))(options);
}

}  // namespace host
