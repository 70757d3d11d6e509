#include "host/picture.h"

namespace host {

std::uint32_t paletteArgb(const machine::PaletteEntry& e) {
    auto level = [](std::uint8_t v) -> std::uint32_t { return (v & 15) * 17u; };
    return 0xFF000000u | level(e.red) << 16 | level(e.green) << 8 | level(e.blue);
}

void composePicture(const machine::Machine& m, std::span<std::uint32_t> argb) {
    const machine::Graphics& g = m.graphics;
    std::uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = paletteArgb(g.palette(i));
    const auto& page = g.page(g.displayedPage());
    const bool shown = m.display.graphicsDisplayed();
    for (std::size_t i = 0; i < page.size() && i < argb.size(); ++i) {
        argb[i] = shown ? colours[page[i] & 15] : 0xFF000000u;
    }
}

}  // namespace host
