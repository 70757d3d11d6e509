#pragma once
// The graphics side of the display: VRAM pages, palette and the graphics
// BIOS services. Filled in by the screen work.

namespace machine {

class Graphics {
public:
};

}  // namespace machine
