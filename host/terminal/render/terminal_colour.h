#pragma once
// Colours as a terminal's text can show them.

#include <cstdint>
#include <string>

namespace host {

enum class ColourDepth { TrueColour, Colours256, Colours16 };

// The colour as the depth shows it (0xRRGGBB, or the index of the nearest
// entry): two pixels of the same terminal colour look the same.
std::uint32_t terminalColour(std::uint32_t argb, ColourDepth depth);
// The SGR foreground for a colour terminalColour gave.
void appendTerminalForeground(std::string& out, std::uint32_t colour, ColourDepth depth);

// Nearest entries, for the sequences above and for tests.
int nearestXterm256(std::uint32_t argb);
int nearestAnsi16(std::uint32_t argb);  // 0..7 normal, 8..15 bright

}  // namespace host
