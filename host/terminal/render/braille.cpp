#include "host/terminal/render/braille.h"

#include <algorithm>
#include <array>
#include <utility>

#include "host/picture/picture.h"

namespace host {

namespace {

constexpr std::uint32_t RGB_MASK = 0x00FFFFFFu;

// Pixel bounds of slot i of n slots over a length; never empty, so a
// terminal with more dots than pixels still shows every pixel somewhere.
std::pair<int, int> span(int i, int n, int length) {
    int from = static_cast<int>(static_cast<long long>(i) * length / n);
    int to = static_cast<int>(static_cast<long long>(i + 1) * length / n);
    from = std::min(from, length - 1);
    to = std::clamp(to, from + 1, length);
    return {from, to};
}

// The colours under one cell with their counts; a cell rarely holds more
// than two or three.
struct ColourTally {
    std::array<std::uint32_t, 8> colour{};
    std::array<int, 8> count{};
    int used = 0;

    void add(std::uint32_t c) {
        for (int i = 0; i < used; ++i) {
            if (colour[i] == c) {
                ++count[i];
                return;
            }
        }
        if (used < static_cast<int>(colour.size())) {
            colour[used] = c;
            count[used++] = 1;
        }
    }
    std::uint32_t dominant() const {
        int best = 0;
        for (int i = 1; i < used; ++i) {
            if (count[i] > count[best]) best = i;
        }
        return colour[best];
    }
};

void appendPosition(std::string& out, int row, int column) {
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(column + 1);
    out += 'H';
}

void appendBraille(std::string& out, std::uint8_t bits) {
    // U+2800 + bits in UTF-8.
    out += static_cast<char>(0xE2);
    out += static_cast<char>(0xA0 | bits >> 6);
    out += static_cast<char>(0x80 | (bits & 0x3F));
}

}  // namespace

bool TextOverlay::empty() const {
    return std::none_of(cells.begin(), cells.end(), [](const OverlayCell& c) { return c.utf8[0] != 0 || c.covered; });
}

std::uint8_t brailleDotBit(int x, int y) {
    static constexpr std::uint8_t BITS[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};
    return BITS[x & 1][y & 3];
}

std::string renderBraille(std::span<const std::uint32_t> argb, const CellArea& area, ColourDepth depth,
                          const TextOverlay& overlay) {
    std::string out;
    out.reserve(static_cast<std::size_t>(area.columns) * area.rows * 8 + 4096);
    // Synchronised update where the terminal has it; others ignore the mode.
    out += "\x1b[?2026h";
    out += depth == ColourDepth::TrueColour ? "\x1b[48;2;0;0;0m" : "\x1b[40m";
    const bool withOverlay = overlay.columns == area.columns && overlay.rows == area.rows && !overlay.cells.empty();
    const int dotColumns = area.columns * 2;
    const int dotRows = area.rows * 4;
    std::uint32_t current = 0;
    bool colourSet = false;
    auto setColour = [&](std::uint32_t c) {
        if (colourSet && c == current) return;
        appendForeground(out, c, depth);
        current = c;
        colourSet = true;
    };

    for (int row = 0; row < area.rows; ++row) {
        appendPosition(out, area.row + row, area.column);
        std::array<std::pair<int, int>, 4> ys;
        for (int dy = 0; dy < 4; ++dy) ys[dy] = span(row * 4 + dy, dotRows, PICTURE_HEIGHT);
        for (int column = 0; column < area.columns; ++column) {
            if (withOverlay) {
                const OverlayCell& cell = overlay.cells[static_cast<std::size_t>(row) * area.columns + column];
                if (cell.covered) continue;
                if (cell.utf8[0] != 0) {
                    setColour(overlay.colour);
                    out += cell.utf8;
                    continue;
                }
            }
            std::uint8_t bits = 0;
            ColourTally tally;
            for (int dx = 0; dx < 2; ++dx) {
                const auto [x0, x1] = span(column * 2 + dx, dotColumns, PICTURE_WIDTH);
                for (int dy = 0; dy < 4; ++dy) {
                    bool lit = false;
                    for (int y = ys[dy].first; y < ys[dy].second; ++y) {
                        const std::uint32_t* line = argb.data() + static_cast<std::size_t>(y) * PICTURE_WIDTH;
                        for (int x = x0; x < x1; ++x) {
                            if ((line[x] & RGB_MASK) != 0) {
                                lit = true;
                                tally.add(line[x]);
                            }
                        }
                    }
                    if (lit) bits |= brailleDotBit(dx, dy);
                }
            }
            if (bits == 0) {
                out += ' ';
                continue;
            }
            setColour(tally.dominant());
            appendBraille(out, bits);
        }
    }
    out += "\x1b[?2026l";
    return out;
}

}  // namespace host
