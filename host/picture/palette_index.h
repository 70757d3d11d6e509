#pragma once
// ARGB pixels as indexes into a palette, for what takes indexed pictures
// (the recordings, sixel). A picture comes in long runs of one colour, so
// each run is looked up once. Alpha is ignored: every colour is opaque.

#include <cstdint>
#include <span>
#include <vector>

namespace host {

// What a colour the palette lacks becomes.
enum class NewColour {
    LastIndex,  // the palette's last index
    Added,      // a new entry while the palette has fewer than 256, else 0
};

// `out[i]` becomes the index of `argb[i]` in `palette` (0xFFRRGGBB
// entries); `out` holds at least argb.size() bytes.
void indexColours(std::span<const std::uint32_t> argb, std::vector<std::uint32_t>& palette, NewColour newColour,
                  std::span<std::uint8_t> out);

}  // namespace host
