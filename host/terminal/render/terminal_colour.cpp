/*
 * Reduces 24-bit colours to what a terminal of a given depth can show, and writes the escape that
 * selects the result. terminalColour gives either a plain RGB value or a palette index, chosen by
 * least squared distance. appendTerminalForeground needs that number with the same depth, as the
 * number alone does not tell which kind it is. Alpha plays no part.
 */
#include "host/terminal/render/terminal_colour.h"

#include <array>
#include <cstdlib>

#include "host/terminal/render/escapes.h"

namespace host {

namespace {

int red(std::uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
int green(std::uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
int blue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }

int distance(int r, int g, int b, int r2, int g2, int b2) {
    return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

// The 6 levels of xterm's colour cube.
constexpr std::array<int, 6> CUBE_LEVELS{0, 95, 135, 175, 215, 255};

// Only a strictly closer level replaces the best, so a tie keeps the darker one: 115 is 20 away
// from both 95 and 135 and gives index 1.
int nearestCubeIndex(int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(CUBE_LEVELS[i] - v) < std::abs(CUBE_LEVELS[best] - v)) best = i;
    }
    return best;
}

}  // namespace

int nearestXterm256(std::uint32_t argb) {
    const int r = red(argb), g = green(argb), b = blue(argb);
    const int ri = nearestCubeIndex(r), gi = nearestCubeIndex(g), bi = nearestCubeIndex(b);
    const int cube = 16 + 36 * ri + 6 * gi + bi;
    const int cubeDistance = distance(r, g, b, CUBE_LEVELS[ri], CUBE_LEVELS[gi], CUBE_LEVELS[bi]);
    // The grey ramp 232..255: 8, 18, ..., 238.
    const int mean = (r + g + b) / 3;
    // The 5 rounds to the nearest step: a mean of 100 gives 97 / 10 = 9, level 98. A mean of 255
    // gives 25, which the limit below brings to 23.
    int grey = (mean - 8 + 5) / 10;
    if (grey < 0) grey = 0;
    if (grey > 23) grey = 23;
    const int level = 8 + 10 * grey;
    // On a tie the cube wins. For 0x808080 the cube's best is 135 a channel, distance 147, while
    // grey 12 is exactly 128, so the result is 244.
    return distance(r, g, b, level, level, level) < cubeDistance ? 232 + grey : cube;
}

int nearestAnsi16(std::uint32_t argb) {
    // Normal colours at level 170, bright ones at 255, bright black grey 85:
    // the PC's dim codes land on the normal colours, its full ones on the
    // bright, whatever the terminal's own shades.
    int best = 0;
    // Above the largest possible distance, 3 * 255 * 255, so entry 0 is always taken first.
    int bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const int on = i < 8 ? 170 : 255;
        const int off = i == 8 ? 85 : 0;
        // Bits 0, 1 and 2 of the index switch red, green and blue: entry 3 is 170, 170, 0.
        const int r = (i & 1) ? on : off, g = (i & 2) ? on : off, b = (i & 4) ? on : off;
        const int d = distance(red(argb), green(argb), blue(argb), r, g, b);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

std::uint32_t terminalColour(std::uint32_t argb, ColourDepth depth) {
    switch (depth) {
        case ColourDepth::TrueColour: return argb & 0x00FFFFFFu;
        case ColourDepth::Colours256: return static_cast<std::uint32_t>(nearestXterm256(argb));
        case ColourDepth::Colours16: return static_cast<std::uint32_t>(nearestAnsi16(argb));
    }
    return 0;
}

void appendTerminalForeground(std::string& out, std::uint32_t colour, ColourDepth depth) {
    switch (depth) {
        case ColourDepth::TrueColour: escape::appendForegroundRgb(out, red(colour), green(colour), blue(colour)); break;
        case ColourDepth::Colours256: escape::appendForeground256(out, static_cast<int>(colour)); break;
        case ColourDepth::Colours16: escape::appendForeground16(out, static_cast<int>(colour)); break;
    }
}

}  // namespace host
