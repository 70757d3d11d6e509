#pragma once
// Frames for terminals that show sixel images: the picture's pixels one for
// one, each through a palette that holds exactly the colours in it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace host {

// The picture as palette indices: the palette starts with `preferred` (the
// machine's sixteen colours, so indices stay put from frame to frame) and
// grows by any other colour the picture shows, up to 256.
struct IndexedPicture {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint32_t> palette;  // 0xFFRRGGBB
};
IndexedPicture indexPicture(std::span<const std::uint32_t> argb, std::span<const std::uint32_t> preferred);

// True when this build can encode sixel at all.
bool sixelAvailable();

// One frame, placed with its top-left corner at the cell (row, column),
// 0-based. Empty when the encoder failed.
std::string encodeSixelFrame(const IndexedPicture& picture, int width, int height, int row, int column);

}  // namespace host
