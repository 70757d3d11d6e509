#pragma once
// The --screenshot picture: the last picture of a run, taken just before the
// program's shut-down clears it (or, when it drew nothing, as the program
// ends, before the run time restores the screen), written as a 640 x 400
// PNG when the front end closes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace host {

// 0xAARRGGBB pixels, row by row, to an 8-bit RGB PNG. False with a reason in
// `error` when the file cannot be written.
bool writePng(const std::string& path, std::span<const std::uint32_t> argb, int width, int height, std::string& error);

// Keeps a copy of the picture when told the machine is about to clear a
// drawn-on picture (the front end hears of clears and calls keep()). Lives
// no longer than the machine it watches.
class Screenshot {
public:
    explicit Screenshot(const machine::Machine& machine);
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    // The program is ending: with no drawn picture kept, keep this one.
    void programEnding();
    // Keeps the picture now.
    void keep();
    // The last picture kept, or the picture now when none was kept.
    const std::vector<std::uint32_t>& picture();
    bool write(const std::string& path, std::string& error);

private:
    const machine::Machine& machine_;
    std::vector<std::uint32_t> picture_;
    bool kept_ = false;
};

}  // namespace host
