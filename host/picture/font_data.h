#pragma once
// The text screen's glyphs, generated at build time (tools/make_font.py):
// GLYPH_COUNT glyphs sorted by Shift-JIS code. Single-byte codes are 8 x 16
// dots, one byte a row; double-byte codes 16 x 16, two bytes a row.

#include <cstddef>
#include <cstdint>

namespace host::font_data {

extern const std::size_t GLYPH_COUNT;
extern const std::uint16_t GLYPH_CODES[];
extern const std::uint8_t GLYPH_BITS[][32];

}  // namespace host::font_data
