/*
 * Turns each graphics interrupt into a call on m.graphics. The caller fills graphics.registers
 * before raising the vector; the routine takes its arguments from there, and the point read leaves
 * its answer there too. All routines share the InterruptHandler signature, so graphicsRomRoutine
 * can hand out any of them by vector number.
 */
#include "machine/graphics_bios.h"

#include "machine/machine.h"

namespace machine {

namespace {

void initialiseService(Machine& m) { m.graphics.initialise(); }

void screenService(Machine& m) {
    const GraphicsRegisters& r = m.graphics.registers;
    m.graphics.setPages(r.drawingPage, r.displayedPage);
    // The display switch goes to the text screen's state, not to graphics, so this one service
    // updates both.
    m.textScreen.setGraphicsDisplayed(r.displayOn);
}

void windowService(Machine& m) {
    const GraphicsRegisters& r = m.graphics.registers;
    m.graphics.setWindow(r.x1, r.y1, r.x2, r.y2);
}

void colourModeService(Machine& m) { m.graphics.setSixteenColourMode(m.graphics.registers.sixteenColourMode); }

void paletteService(Machine& m) {
    const GraphicsRegisters& r = m.graphics.registers;
    m.graphics.setPalette(r.paletteCode, r.paletteEntry);
}

void clearService(Machine& m) { m.graphics.clear(); }

void pointSetService(Machine& m) {
    const GraphicsRegisters& r = m.graphics.registers;
    m.graphics.setPoint(r.x1, r.y1, r.colour);
}

void lineService(Machine& m) {
    const GraphicsRegisters& r = m.graphics.registers;
    if (r.lineForm == LineForm::Line) {
        m.graphics.line(r.x1, r.y1, r.x2, r.y2, r.colour);
    } else {
        // Every form other than Line ends up here; only FilledBox fills the box.
        m.graphics.box(r.x1, r.y1, r.x2, r.y2, r.colour, r.lineForm == LineForm::FilledBox);
    }
}

void pointReadService(Machine& m) {
    // Not const, unlike in the other services: the caller reads the answer from result.
    GraphicsRegisters& r = m.graphics.registers;
    r.result = m.graphics.readPoint(r.x1, r.y1);
}

// Acts like a null vector entry, yet gives the vector a routine of its own.
void notOffered(Machine&) {}

}  // namespace

// Horizontal and vertical radius are equal on this screen; the routine
// draws the circle of the horizontal one.
void romCircleRoutine(Machine& m) {
    const GraphicsRegisters& r = m.graphics.registers;
    m.graphics.circle(r.x1, r.y1, r.radiusX, r.colour);
}

InterruptHandler graphicsRomRoutine(std::uint8_t vector) {
    switch (vector) {
        case GRAPHICS_INITIALISE: return initialiseService;
        case GRAPHICS_SCREEN: return screenService;
        case GRAPHICS_WINDOW: return windowService;
        case GRAPHICS_COLOUR_MODE: return colourModeService;
        case GRAPHICS_PALETTE: return paletteService;
        case GRAPHICS_CLEAR: return clearService;
        case GRAPHICS_POINT_SET: return pointSetService;
        case GRAPHICS_LINE: return lineService;
        case GRAPHICS_CIRCLE: return romCircleRoutine;
        case GRAPHICS_POINT_READ: return pointReadService;
        // Takes A9h..AEh and also anything outside A0h..AFh, so the returned handler is never
        // null.
        default: return notOffered;
    }
}

}  // namespace machine
