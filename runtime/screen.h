#pragma once
// The screen service: taking the display over at start-up, handing it back
// at the end, and the drawing the program does. Operations that can fail
// take the caller's source location for the error report.

#include <array>
#include <cstdint>
#include <source_location>

namespace rt {

inline constexpr int SCREEN_WIDTH = 640;
inline constexpr int SCREEN_HEIGHT = 400;

struct ScreenState {};

void initScreen();
void restoreScreen();

void openGraphicsScreen(std::int16_t mode, std::source_location where = std::source_location::current());
void clearScreen(std::int16_t what, std::source_location where = std::source_location::current());
void setForegroundColour(std::int16_t colour, std::source_location where = std::source_location::current());
// Colour -1 means the foreground colour. The radius is rounded to a whole
// number of pixels (ties to even).
void drawCircle(std::int16_t x, std::int16_t y, float radius, std::int16_t colour,
                std::source_location where = std::source_location::current());

}  // namespace rt
