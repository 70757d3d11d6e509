#include "runtime/screen.h"
#include "runtime/error_codes.h"

#include <cmath>

#include "machine/graphics_bios.h"
#include "machine/machine.h"
#include "runtime/circle.h"
#include "runtime/session.h"
#include "runtime/startup.h"

namespace rt {

namespace {

constexpr int PROBE_COLOUR = 15;
// Line 21 (counted from 1) exists only on a 25-line text screen.
constexpr int PROBE_LINE = 20;

machine::GraphicsRegisters& registers() { return currentMachine().graphics.registers; }
void callGraphics(std::uint8_t vector) { currentMachine().raiseInterrupt(vector); }

void writeEscape(const char* body) {
    machine::Machine& m = currentMachine();
    m.consoleOutput(0x1B);
    for (const char* p = body; *p; ++p) m.consoleOutput(static_cast<std::uint8_t>(*p));
}

std::int16_t reducedColour(std::int16_t colour) { return reducedColour(session().screen, colour); }

// The corners (0, 0) and (639, 399).
machine::GraphicsRegisters& wholeScreenCorners() {
    machine::GraphicsRegisters& r = registers();
    r.x1 = 0;
    r.y1 = 0;
    r.x2 = SCREEN_WIDTH - 1;
    r.y2 = SCREEN_HEIGHT - 1;
    return r;
}

void setWholeWindow() {
    wholeScreenCorners();
    callGraphics(machine::GRAPHICS_WINDOW);
}

void selectPages(int drawing, int displayed) {
    machine::GraphicsRegisters& r = registers();
    r.drawingPage = drawing;
    r.displayedPage = displayed;
    r.displayOn = true;
    callGraphics(machine::GRAPHICS_SCREEN);
}

// Page 1 drawn and cleared, then page 0 drawn, shown and cleared.
void clearBothPages() {
    selectPages(1, 0);
    callGraphics(machine::GRAPHICS_CLEAR);
    selectPages(0, 0);
    callGraphics(machine::GRAPHICS_CLEAR);
}

void selectColourMode(bool sixteen) {
    registers().sixteenColourMode = sixteen;
    callGraphics(machine::GRAPHICS_COLOUR_MODE);
}

void resetPalette() {
    machine::GraphicsRegisters& r = registers();
    for (int code = 0; code < session().screen.paletteSize; ++code) {
        r.paletteCode = code;
        r.paletteEntry = DEFAULT_PALETTE[code];
        callGraphics(machine::GRAPHICS_PALETTE);
    }
}

int readPoint(int x, int y) {
    machine::GraphicsRegisters& r = registers();
    r.x1 = x;
    r.y1 = y;
    callGraphics(machine::GRAPHICS_POINT_READ);
    return r.result;
}

void setPoint(int x, int y, int colour) {
    machine::GraphicsRegisters& r = registers();
    r.x1 = x;
    r.y1 = y;
    r.colour = colour;
    callGraphics(machine::GRAPHICS_POINT_SET);
}

// Pixel (0, 0) holds colour 15 only where the fourth plane exists.
int probePaletteSize() {
    selectColourMode(true);
    const int previous = readPoint(0, 0);
    setPoint(0, 0, PROBE_COLOUR);
    const int size = readPoint(0, 0) == PROBE_COLOUR ? 16 : 8;
    setPoint(0, 0, previous);
    return size;
}

void firstUseSetUp() {
    ScreenState& s = session().screen;
    if (s.firstUseDone) return;
    s.firstUseDone = true;
    setWholeWindow();
    clearBothPages();
    resetPalette();
}

void clearText() {
    machine::TextScreen& d = currentMachine().textScreen;
    d.clearText();
    d.setCursor(0, 0);
    d.setCursorVisible(false);
}

void clearGraphics() {
    ScreenState& s = session().screen;
    setWholeWindow();
    callGraphics(machine::GRAPHICS_CLEAR);
    machine::GraphicsRegisters& r = wholeScreenCorners();
    r.colour = s.background;
    r.lineForm = machine::LineForm::FilledBox;
    callGraphics(machine::GRAPHICS_LINE);
    s.drawingColour = reducedColour(s.foreground);
}

}  // namespace

void initScreen() {
    ScreenState& s = session().screen;
    machine::Machine& m = currentMachine();
    machine::TextScreen& d = m.textScreen;

    // 1.
    s.firstUseDone = false;

    // 2. Text screen: mode, line count, cursor.
    s.savedDisplayMode = d.displayMode();
    s.savedCursorForm = d.cursorForm();
    s.savedCursorColumn = d.cursorColumn();
    s.savedCursorLine = d.cursorLine();
    d.setCursor(s.savedCursorColumn, PROBE_LINE);
    s.lineCount = d.cursorLine() == PROBE_LINE ? 25 : 20;
    d.setCursor(s.savedCursorColumn, s.savedCursorLine);
    d.setDisplayMode(s.lineCount == 20 ? machine::DISPLAY_MODE_20_LINES : 0);

    // 3. The function-key line goes.
    writeEscape("[>1h");

    // 4. The graphics BIOS: vectors to the ROM's routines, then its start.
    for (int i = 0; i < GRAPHICS_VECTOR_COUNT; ++i) {
        const auto vector = static_cast<std::uint8_t>(machine::VECTOR_GRAPHICS_FIRST + i);
        s.savedVectors[i] = m.vectors.get(vector);
        m.vectors.set(vector, machine::graphicsRomRoutine(vector));
    }
    callGraphics(machine::GRAPHICS_INITIALISE);

    // 5. 640 x 400 colour, page 0 drawn and shown, graphics on; palette size.
    selectPages(0, 0);
    s.paletteSize = probePaletteSize();

    // 6. Both pages cleared with the palette size found.
    selectPages(0, 0);
    callGraphics(machine::GRAPHICS_CLEAR);
    selectColourMode(s.paletteSize == 16);
    setWholeWindow();
    clearBothPages();

    // 7. The start state.
    s.foreground = FOREGROUND_AT_START;
    s.background = BACKGROUND_COLOUR;
    s.drawingColour = reducedColour(s.foreground);
}

void restoreScreen() {
    ScreenState& s = session().screen;
    machine::Machine& m = currentMachine();
    machine::TextScreen& d = m.textScreen;

    // 1. Back to the start state.
    if (s.firstUseDone) {
        d.setDisplayMode(s.lineCount == 20 ? machine::DISPLAY_MODE_20_LINES : 0);
        d.setCursorVisible(false);
        selectColourMode(s.paletteSize == 16);
        resetPalette();
        setWholeWindow();
        clearBothPages();
        d.setCursorForm(s.savedCursorForm);
    }

    // 2. Both pages once more.
    setWholeWindow();
    clearBothPages();

    // 3. The BIOS afresh, the full display area, graphics off.
    callGraphics(machine::GRAPHICS_INITIALISE);
    d.setGraphicsArea(machine::GRAPHICS_AREA_FULL);
    d.setGraphicsDisplayed(false);

    // 4.
    d.setCursorForm(s.savedCursorForm);

    // 5. The vectors as found.
    for (int i = 0; i < GRAPHICS_VECTOR_COUNT; ++i) {
        m.vectors.set(static_cast<std::uint8_t>(machine::VECTOR_GRAPHICS_FIRST + i), s.savedVectors[i]);
    }

    // 6. Line count and console cursor.
    const int startLines = (s.savedDisplayMode & machine::DISPLAY_MODE_20_LINES) ? 20 : 25;
    if (d.lineCount() != startLines) {
        writeEscape(startLines == 20 ? "[>3h" : "[>3l");
        d.setDisplayMode(s.savedDisplayMode);
    } else {
        // The console and the text screen share one cursor here.
        d.setCursor(d.cursorColumn(), d.cursorLine());
    }

    // 7. The function-key line and the cursor come back.
    writeEscape("[>1l");
    d.setCursorVisible(true);
}

int paletteSize() { return session().screen.paletteSize; }

void openGraphicsScreen(std::int16_t mode, std::source_location where) {
    firstUseSetUp();
    // Mode 0 is the screen initScreen already set up: nothing changes.
    if (mode != 0) raiseRuntimeError(ERROR_ILLEGAL_ARGUMENT, where);
}

void clearScreen(std::int16_t what, std::source_location where) {
    firstUseSetUp();
    if (what < -1 || what > 2) raiseRuntimeError(ERROR_ILLEGAL_ARGUMENT, where);
    if (what != 1) clearText();
    if (what != 2) clearGraphics();
}

void setForegroundColour(std::int16_t colour, std::source_location where) {
    firstUseSetUp();
    if (colour < 0 || colour > 31) raiseRuntimeError(ERROR_ILLEGAL_ARGUMENT, where);
    ScreenState& s = session().screen;
    s.foreground = colour;
    s.drawingColour = reducedColour(colour);
}

namespace {

// The first drawing sets the screen up, then draws as usual; kept apart so
// the common path saves no registers for the call.
[[gnu::cold, gnu::noinline]] void drawFirstCircle(std::int16_t x, std::int16_t y, float radius, std::int16_t colour,
                                                  std::source_location where) {
    firstUseSetUp();
    drawCircle(x, y, radius, colour, where);
}

}  // namespace

void drawCircle(std::int16_t x, std::int16_t y, float radius, std::int16_t colour, std::source_location where) {
    Session& session = rt::session();
    ScreenState& s = session.screen;
    if (!s.firstUseDone) [[unlikely]]
        return drawFirstCircle(x, y, radius, colour, where);
    if (colour < -1 || std::signbit(radius)) [[unlikely]]
        raiseRuntimeError(ERROR_ILLEGAL_ARGUMENT, where);
    // Round to nearest, ties to even (the default rounding mode). The radius
    // is not negative here, so below 2^23 adding and taking away 2^23 leaves
    // the rounding to the hardware; from there up every single is whole.
    const float r = radius < 0x1p23f ? (radius + 0x1p23f) - 0x1p23f : radius;
    if (r > 32767.0f) [[unlikely]]
        raiseRuntimeError(ERROR_OVERFLOW, where);
    detail::serveCircle(session, x, y, static_cast<int>(r), colour);
}

}  // namespace rt
