#pragma once
// The circle the inner loop draws: a whole radius, inline, and straight to
// the graphics ROM's routine while the vector still points at it. What it
// leaves (the drawing colour, the registers, the pixels, any error) is what
// drawCircle leaves for the same radius as a float.

#include <cstdint>

#include "compat/source_location.h"
#include "machine/graphics_bios.h"
#include "machine/machine.h"
#include "runtime/screen.h"
#include "runtime/session.h"

namespace rt {

namespace detail {

// Fills in the circle's registers and raises its vector; the radius is
// whole and checked, the screen set up.
inline void serveCircle(Session& session, std::int16_t x, std::int16_t y, int radius, std::int16_t colour) {
    ScreenState& s = session.screen;
    s.drawingColour = reducedColour(s, colour == -1 ? s.foreground : colour);

    machine::Machine& m = session.machine;
    machine::GraphicsRegisters& regs = m.graphics.registers;
    regs.x1 = x;
    regs.y1 = y;
    regs.radiusX = radius;
    regs.radiusY = radius;
    regs.colour = s.drawingColour;
    // Raising the vector runs whatever it points at; while that is the ROM's
    // own routine, its one call is made here without the indirect jump.
    const machine::InterruptHandler handler = m.vectors.get(machine::GRAPHICS_CIRCLE);
    if (handler == machine::romCircleRoutine) [[likely]] {
        m.graphics.circle(x, y, radius, s.drawingColour);
    } else if (handler) {
        handler(m);
    }
}

}  // namespace detail

// drawCircle for a whole radius. The first drawing and every error take
// drawCircle itself, so they happen exactly as there.
inline void drawWholeCircle(std::int16_t x, std::int16_t y, std::int16_t radius, std::int16_t colour,
                            std::source_location where = std::source_location::current()) {
    Session& session = rt::session();
    if (!session.screen.firstUseDone || colour < -1 || radius < 0) [[unlikely]]
        return drawCircle(x, y, static_cast<float>(radius), colour, where);
    detail::serveCircle(session, x, y, radius, colour);
}

}  // namespace rt
