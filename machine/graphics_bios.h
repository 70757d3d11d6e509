#pragma once
// The graphics BIOS in the machine's ROM: one routine per service, reached
// through the interrupt vectors A0h..AFh. A caller fills in
// graphics.registers and raises the service's vector.

#include <cstdint>

#include "machine/interrupts.h"

namespace machine {

inline constexpr std::uint8_t GRAPHICS_INITIALISE = 0xA0;
inline constexpr std::uint8_t GRAPHICS_SCREEN = 0xA1;       // pages, display switch
inline constexpr std::uint8_t GRAPHICS_WINDOW = 0xA2;       // drawing window x1..y2
inline constexpr std::uint8_t GRAPHICS_COLOUR_MODE = 0xA3;  // sixteenColourMode
inline constexpr std::uint8_t GRAPHICS_PALETTE = 0xA4;      // paletteCode, paletteEntry
inline constexpr std::uint8_t GRAPHICS_CLEAR = 0xA5;        // the drawing page
inline constexpr std::uint8_t GRAPHICS_POINT_SET = 0xA6;    // x1, y1, colour
inline constexpr std::uint8_t GRAPHICS_LINE = 0xA7;         // x1..y2, colour, lineForm
inline constexpr std::uint8_t GRAPHICS_CIRCLE = 0xA8;       // x1, y1, radiusX, colour
inline constexpr std::uint8_t GRAPHICS_POINT_READ = 0xAF;   // x1, y1 -> result

// The ROM's routine for a vector in A0h..AFh; services the machine does not
// offer return at once.
InterruptHandler graphicsRomRoutine(std::uint8_t vector);

// The ROM's circle routine (GRAPHICS_CIRCLE's), which callers may compare
// the vector with.
void romCircleRoutine(Machine& m);

}  // namespace machine
