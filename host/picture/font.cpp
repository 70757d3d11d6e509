/*
 * Looks up glyph rows by Shift-JIS code and puts a box of the same width in place of a missing
 * one, so glyphFor never returns null rows. The Glyph points into constant tables and owns
 * nothing.
 */
#include "host/picture/font.h"

#include <algorithm>

#include "host/picture/font_data.h"

namespace host {

namespace {

constexpr std::uint8_t NARROW_BOX[32] = {0,    0,    0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                                         0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0,    0};
constexpr std::uint8_t WIDE_BOX[32] = {0,    0,    0,    0,    0x3F, 0xFC, 0x20, 0x04, 0x20, 0x04, 0x20,
                                       0x04, 0x20, 0x04, 0x20, 0x04, 0x20, 0x04, 0x20, 0x04, 0x20, 0x04,
                                       0x20, 0x04, 0x20, 0x04, 0x3F, 0xFC, 0,    0,    0,    0};

const std::uint8_t* findRows(std::uint16_t sjis) {
    const std::uint16_t* begin = font_data::GLYPH_CODES;
    const std::uint16_t* end = begin + font_data::GLYPH_COUNT;
    // The binary search needs GLYPH_CODES in ascending order; the position found also picks the
    // entry of GLYPH_BITS.
    const std::uint16_t* it = std::lower_bound(begin, end, sjis);
    return (it != end && *it == sjis) ? font_data::GLYPH_BITS[it - begin] : nullptr;
}

}  // namespace

Glyph glyphFor(std::uint16_t sjis) {
    // 0x41 is 8 dots wide, 0x82A0 is 16.
    const int width = sjis > 0xFF ? 16 : 8;
    const std::uint8_t* rows = findRows(sjis);
    if (!rows) rows = width == 16 ? WIDE_BOX : NARROW_BOX;
    return Glyph{rows, width};
}

bool fontHas(std::uint16_t sjis) { return findRows(sjis) != nullptr; }

}  // namespace host
