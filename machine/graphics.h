#pragma once
// The graphics side of the display: two VRAM pages of 640 x 400 pixels of
// 4 bits, the palette, the drawing window and the drawing primitives the
// graphics BIOS offers. One byte holds one pixel's colour code, 0..15.
// Pure state: the BIOS entry points that the interrupt vectors reach are in
// machine/graphics_bios.h.

#include <array>
#include <cstddef>
#include <cstdint>

namespace machine {

inline constexpr int VRAM_WIDTH = 640;
inline constexpr int VRAM_HEIGHT = 400;

// Levels out of 15 per component.
struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// How many colours the display hardware can show: sixteen from a palette,
// or the eight fixed digital colours (no fourth plane at all).
enum class PaletteSize { Sixteen = 16, Eight = 8 };

// The rectangle in which drawing takes effect, corners included.
struct DrawingWindow {
    int left = 0;
    int top = 0;
    int right = VRAM_WIDTH - 1;
    int bottom = VRAM_HEIGHT - 1;
    friend bool operator==(const DrawingWindow&, const DrawingWindow&) = default;
};

enum class LineForm : std::uint8_t { Line, Box, FilledBox };

// The registers of a graphics BIOS call: the caller fills in what the
// service reads, raises the service's vector, and reads any result back.
struct GraphicsRegisters {
    int x1 = 0;  // point, first corner, circle centre
    int y1 = 0;
    int x2 = 0;  // second corner
    int y2 = 0;
    int radiusX = 0;
    int radiusY = 0;
    int colour = 0;
    LineForm lineForm = LineForm::Line;
    int drawingPage = 0;
    int displayedPage = 0;
    bool displayOn = true;
    bool sixteenColourMode = false;
    int paletteCode = 0;
    PaletteEntry paletteEntry{};
    int result = 0;  // point read
};

// Called just before a clear wipes a picture that has been drawn on, so a
// front end can keep the last picture of a run.
using ClearHook = void (*)(void* context);

class Graphics {
public:
    using Page = std::array<std::uint8_t, std::size_t{VRAM_WIDTH} * VRAM_HEIGHT>;

    explicit Graphics(PaletteSize size = PaletteSize::Sixteen) : paletteSize_(size) { initialise(); }

    PaletteSize paletteSize() const { return paletteSize_; }
    // Switching the display is a hardware change: the BIOS starts afresh.
    void setPaletteSize(PaletteSize size) {
        paletteSize_ = size;
        initialise();
    }

    GraphicsRegisters registers;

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
    // Sixteen-colour mode: only a display with the fourth plane has it.
    bool sixteenColourMode() const { return sixteenColourMode_; }
    void setSixteenColourMode(bool on) {
        sixteenColourMode_ = on && paletteSize_ == PaletteSize::Sixteen;
        touch();
    }
    // The colour a code shows as on the display now: through the palette in
    // sixteen-colour mode, else one of the eight digital colours.
    PaletteEntry shownColour(int code) const;

    const DrawingWindow& window() const { return window_; }
    // Corners in either order; clamped to the screen.
    void setWindow(int x1, int y1, int x2, int y2);

    // The BIOS's own start: pages 0, whole-screen window, digital colours.
    void initialise();

    // ---- Drawing on the drawing page ------------------------------------
    void clear();
    void setPoint(int x, int y, int colour);
    int readPoint(int x, int y) const;
    void line(int x1, int y1, int x2, int y2, int colour);
    void box(int x1, int y1, int x2, int y2, int colour, bool filled);
    // A one-pixel outline of the circle: the same pixels for the same centre
    // and radius whatever the colour, so drawing in colour 0 erases it.
    // Radius 0 is the centre pixel. A circle of radius 0..5 whose outline
    // lies wholly inside the drawing window (every circle the program
    // draws) comes from a table of its pixels; any other is clipped pixel
    // by pixel.
    void circle(int cx, int cy, int radius, int colour);
    // The same outline by the general path alone, which circle() matches.
    void circleClipped(int cx, int cy, int radius, int colour);

    // A clear that follows a figure (line, box, circle) drawn in a colour
    // other than 0 since the last clear calls the hook first. A single point
    // does not count: the colour probe sets one and puts it back.
    void setClearHook(ClearHook hook, void* context) {
        clearHook_ = hook;
        clearHookContext_ = context;
    }

    // Bumped on every change a front end has to show.
    std::uint64_t generation() const { return generation_; }
    void touch() { ++generation_; }

private:
    std::uint8_t storedCode(int colour) const {
        return static_cast<std::uint8_t>(colour & (paletteSize_ == PaletteSize::Sixteen ? 15 : 7));
    }
    bool inWindow(int x, int y) const {
        return x >= window_.left && x <= window_.right && y >= window_.top && y <= window_.bottom;
    }
    void plot(Page& p, int x, int y, std::uint8_t code) {
        if (inWindow(x, y)) p[static_cast<std::size_t>(y) * VRAM_WIDTH + x] = code;
    }
    void noteDrawing(int colour) { noteDrawn(storedCode(colour)); }
    void noteDrawn(std::uint8_t code) {
        if (code != 0) drawnSinceClear_ = true;
        touch();
    }

    PaletteSize paletteSize_;
    std::array<Page, 2> pages_{};
    std::array<PaletteEntry, 16> palette_{};
    DrawingWindow window_{};
    int displayedPage_ = 0;
    int drawingPage_ = 0;
    bool sixteenColourMode_ = false;
    bool drawnSinceClear_ = false;
    ClearHook clearHook_ = nullptr;
    void* clearHookContext_ = nullptr;
    std::uint64_t generation_ = 0;
};

}  // namespace machine
