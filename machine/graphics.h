#pragma once
// The graphics side of the display: two VRAM pages of 640 x 400 pixels of
// 4 bits, the palette, and the graphics BIOS services (filled in by the
// screen work). One byte holds one pixel's colour code, 0..15.

#include <array>
#include <cstdint>

namespace machine {

inline constexpr int VRAM_WIDTH = 640;
inline constexpr int VRAM_HEIGHT = 400;

// Levels out of 15 per component.
struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// What the display hardware can show: sixteen colours from a palette, or the
// eight fixed digital colours.
enum class ColourModel { Sixteen, Eight };

class Graphics {
public:
    using Page = std::array<std::uint8_t, VRAM_WIDTH * VRAM_HEIGHT>;

    explicit Graphics(ColourModel model = ColourModel::Sixteen) : model_(model) {}

    ColourModel colourModel() const { return model_; }
    const Page& page(int n) const { return pages_[n & 1]; }
    Page& page(int n) { return pages_[n & 1]; }
    int displayedPage() const { return displayedPage_; }
    int drawingPage() const { return drawingPage_; }
    void setPages(int drawing, int displayed) {
        drawingPage_ = drawing & 1;
        displayedPage_ = displayed & 1;
        touch();
    }
    const PaletteEntry& palette(int code) const { return palette_[code & 15]; }
    void setPalette(int code, PaletteEntry entry) {
        palette_[code & 15] = entry;
        touch();
    }

    // Bumped on every change a front end has to show.
    std::uint64_t generation() const { return generation_; }
    void touch() { ++generation_; }

private:
    ColourModel model_;
    std::array<Page, 2> pages_{};
    std::array<PaletteEntry, 16> palette_{};
    int displayedPage_ = 0;
    int drawingPage_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace machine
