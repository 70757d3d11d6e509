#pragma once
// The picture the user sees: the displayed graphics page through the
// palette, with the text layer over it, as 640 x 400 pixels. Shared by the
// window, the terminal and the screenshot.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "machine/machine.h"

namespace host {

inline constexpr int PICTURE_WIDTH = machine::VRAM_WIDTH;
inline constexpr int PICTURE_HEIGHT = machine::VRAM_HEIGHT;

// 0xAARRGGBB pixels, row by row; `argb` holds 640 * 400 of them.
void composePicture(const machine::Machine& m, std::span<std::uint32_t> argb);
// The same for picture rows firstRow..endRow-1 alone; the rest of `argb`
// is left as it is.
void composePictureRows(const machine::Machine& m, std::span<std::uint32_t> argb, int firstRow, int endRow);
// The same rows as indexes into pictureColours(m), a colour that is there
// twice by its first index: what indexing the composed ARGB would give,
// without composing it. `indexes` holds 640 * 400 bytes.
void composeIndexRows(const machine::Machine& m, std::span<std::uint8_t> indexes, int firstRow, int endRow);
// The graphics alone, for a front end that shows the text layer its own way.
void composeGraphics(const machine::Machine& m, std::span<std::uint32_t> argb);

// The colour a palette level triple shows as, 0xFFRRGGBB.
std::uint32_t paletteArgb(const machine::PaletteEntry& entry);
// The sixteen colours the graphics show now, as paletteArgb gives them.
std::array<std::uint32_t, 16> shownPalette(const machine::Graphics& graphics);
// Every colour composePicture can give now: the sixteen shown colours, then
// the text layer's white and the black of a hidden graphics screen.
std::vector<std::uint32_t> pictureColours(const machine::Machine& m);

// 0xAARRGGBB pixels to R, G, B bytes; `rgb` holds three bytes a pixel.
void argbToRgb(std::span<const std::uint32_t> argb, std::span<std::uint8_t> rgb);

// Bumped whenever the picture may have changed.
inline std::uint64_t pictureGeneration(const machine::Machine& m) {
    return m.graphics.generation() + m.textScreen.textGeneration();
}

}  // namespace host
