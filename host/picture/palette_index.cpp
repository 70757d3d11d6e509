#include "host/picture/palette_index.h"

#include <algorithm>

namespace host {

namespace {

constexpr std::uint32_t OPAQUE = 0xFF000000u;
constexpr std::size_t MAX_PALETTE = 256;

std::uint8_t indexOf(std::uint32_t colour, std::vector<std::uint32_t>& palette, NewColour newColour) {
    const auto found = std::find(palette.begin(), palette.end(), colour);
    if (found != palette.end()) return static_cast<std::uint8_t>(found - palette.begin());
    if (newColour == NewColour::LastIndex) return static_cast<std::uint8_t>(palette.empty() ? 0 : palette.size() - 1);
    // A 257th colour cannot be shown; the machine never has one.
    if (palette.size() >= MAX_PALETTE) return 0;
    palette.push_back(colour);
    return static_cast<std::uint8_t>(palette.size() - 1);
}

}  // namespace

void indexColours(std::span<const std::uint32_t> argb, std::vector<std::uint32_t>& palette, NewColour newColour,
                  std::span<std::uint8_t> out) {
    // Transparent black matches no opaque pixel: the first pixel is looked up.
    std::uint32_t lastColour = 0;
    std::uint8_t lastIndex = 0;
    const std::size_t count = std::min(argb.size(), out.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t colour = argb[i] | OPAQUE;
        if (colour != lastColour) {
            lastColour = colour;
            lastIndex = indexOf(colour, palette, newColour);
        }
        out[i] = lastIndex;
    }
}

}  // namespace host
