#pragma once
// The text screen's font: a glyph for each character the run time can write
// (ASCII, half-width kana, its messages' double-byte characters).

#include <cstdint>

namespace host {

inline constexpr int GLYPH_HEIGHT = 16;

struct Glyph {
    const std::uint8_t* rows = nullptr;  // bytesPerRow bytes per row, top first
    int width = 8;                       // 8 or 16 dots
    int bytesPerRow() const { return width / 8; }
    bool dot(int x, int y) const { return rows[y * bytesPerRow() + x / 8] >> (7 - x % 8) & 1; }
};

// The glyph for a single-byte code (below 0x100) or a double-byte one (lead
// byte high). A code the font lacks gets an empty box of its width.
Glyph glyphFor(std::uint16_t sjis);
bool fontHas(std::uint16_t sjis);

}  // namespace host
