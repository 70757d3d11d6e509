#pragma once
// The screen service: taking the display over at start-up, handing it back
// at the end, and the drawing the program does. Operations that can fail
// take the caller's source location for the error report.

#include <array>
#include <cstdint>

#include "compat/source_location.h"
#include "machine/graphics.h"
#include "machine/interrupts.h"
#include "machine/text_screen.h"

namespace rt {

inline constexpr int SCREEN_WIDTH = machine::VRAM_WIDTH;
inline constexpr int SCREEN_HEIGHT = machine::VRAM_HEIGHT;

inline constexpr std::int16_t FOREGROUND_AT_START = 7;
inline constexpr std::int16_t BACKGROUND_COLOUR = 0;

// What each colour code shows with sixteen colours, levels out of 15: bit 0
// blue, bit 1 green, bit 2 red, at 15, or at 10 with bit 3; 8 is grey.
// clang-format off
inline constexpr std::array<machine::PaletteEntry, 16> DEFAULT_PALETTE = {{
    {0, 0, 0},    {0, 0, 15},  {0, 15, 0},  {0, 15, 15},  {15, 0, 0},  {15, 0, 15},
    {15, 15, 0},  {15, 15, 15}, {7, 7, 7},   {0, 0, 10},   {0, 10, 0},  {0, 10, 10},
    {10, 0, 0},   {10, 0, 10}, {10, 10, 0}, {10, 10, 10},
}};
// clang-format on

inline constexpr int GRAPHICS_VECTOR_COUNT = 16;  // A0h..AFh

struct ScreenState {
    bool firstUseDone = false;
    int paletteSize = 16;
    std::int16_t foreground = FOREGROUND_AT_START;
    std::int16_t background = BACKGROUND_COLOUR;
    std::int16_t drawingColour = FOREGROUND_AT_START;
    // The start state, as initScreen found and recorded it.
    std::uint8_t savedDisplayMode = 0;
    int lineCount = 25;
    machine::CursorForm savedCursorForm{};
    int savedCursorColumn = 0;
    int savedCursorLine = 0;
    std::array<machine::InterruptHandler, GRAPHICS_VECTOR_COUNT> savedVectors{};
};

// The colour code as the display can show it: eight colours keep bits 0..2.
inline std::int16_t reducedColour(const ScreenState& s, std::int16_t colour) {
    return s.paletteSize == 8 ? static_cast<std::int16_t>(colour & 7) : colour;
}

void initScreen();
void restoreScreen();

// 16 when the display shows sixteen colours, else 8; found by initScreen.
int paletteSize();

void openGraphicsScreen(std::int16_t mode, std::source_location where = std::source_location::current());
// 0 (or -1) clears text and graphics, 1 the graphics only, 2 the text only.
void clearScreen(std::int16_t what, std::source_location where = std::source_location::current());
void setForegroundColour(std::int16_t colour, std::source_location where = std::source_location::current());
// Colour -1 means the foreground colour. The radius is rounded to a whole
// number of pixels (ties to even).
void drawCircle(std::int16_t x, std::int16_t y, float radius, std::int16_t colour,
                std::source_location where = std::source_location::current());

}  // namespace rt
