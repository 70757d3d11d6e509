// The screen service, run through the real start-up and termination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compat/source_location.h"
#include "machine/graphics_bios.h"
#include "machine/machine.h"
#include "runtime/circle.h"
#include "runtime/code_location.h"
#include "runtime/screen.h"
#include "runtime/session.h"
#include "runtime/startup.h"
#include "support/program.h"

using testing_support::ProgramRun;
using testing_support::runProgram;

namespace {

// Looks at the stored colour codes, not at how they are shown: one code other than 0 makes the
// page not blank, whatever the palette gives for it.
bool pageBlank(const machine::Machine& m, int page) {
    const auto& p = m.graphics.page(page);
    return std::all_of(p.begin(), p.end(), [](std::uint8_t v) { return v == 0; });
}

// Scans up to TEXT_MAX_LINES, not the current line count, so a character left below a shorter
// screen would be found too. Of each cell just the character byte is compared, with a space.
bool textBlank(const machine::Machine& m) {
    for (int line = 0; line < machine::TEXT_MAX_LINES; ++line)
        for (int column = 0; column < machine::TEXT_COLUMNS; ++column)
            if (m.textScreen.cell(column, line).byte != 0x20) return false;
    return true;
}

// Graphics BIOS calls, in order, made while the recorder is in the vectors.
std::vector<std::uint8_t>& callLog() {
    // One log for the whole process: entries of an earlier test stay until startRecording or a
    // direct clear empties it, so a test must do one of these before it compares.
    static std::vector<std::uint8_t> log;
    return log;
}

// A handler receives nothing but the machine, so the vector number has to be built into the
// function; hence one instance of the template per vector. It notes the call first and then runs
// the ROM routine, so the screen changes just as without the recorder.
template <std::uint8_t Vector>
void recordingRoutine(machine::Machine& m) {
    callLog().push_back(Vector);
    machine::graphicsRomRoutine(Vector)(m);
}

// The fold makes one set call for each index: I = 0 fills 0xA0 and I = 15 fills 0xAF.
template <std::size_t... I>
void installRecorders(machine::Machine& m, std::index_sequence<I...>) {
    (m.vectors.set(static_cast<std::uint8_t>(0xA0 + I), recordingRoutine<static_cast<std::uint8_t>(0xA0 + I)>), ...);
}

// Call it inside the program's body. Start-up puts the ROM routines into these sixteen vectors, so
// recorders installed earlier would be replaced. Calls made before this point are dropped from the
// log.
void startRecording(machine::Machine& m) {
    callLog().clear();
    installRecorders(m, std::make_index_sequence<16>{});
}

// Builds an expected log: head, then the vector count times, then tail. The head is taken by value
// because it is extended in place. For example, repeated({0xA3}, 0xA4, 16, pages) with five pages
// entries gives 1 + 16 + 5 = 22 calls.
std::vector<std::uint8_t> repeated(std::vector<std::uint8_t> head, std::uint8_t vector, int count,
                                   const std::vector<std::uint8_t>& tail = {}) {
    head.insert(head.end(), count, vector);
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Writes the page memory directly, past the vectors, so it adds nothing to the call log and does
// not count as the program's first screen operation.
void fillPage(machine::Machine& m, int page, std::uint8_t code) { m.graphics.page(page).fill(code); }

}  // namespace

// Compares the machine before, during and after a program whose body performs no screen operation,
// so what it finds inside is the work of start-up alone.
TEST(Screen, InitScreenTakesTheDisplayOver) {
    machine::Machine m;
    // Different codes other than 0 on the two pages, so that blank pages inside the program prove
    // that both were cleared.
    fillPage(m, 0, 3);
    fillPage(m, 1, 9);
    // Kept to show at the end that termination gives back the handler found at the start, not the
    // ROM routine.
    const machine::InterruptHandler before = m.vectors.get(0xA8);
    runProgram(m, [&] {
        for (int v = 0xA0; v <= 0xAF; ++v) {
            EXPECT_EQ(m.vectors.get(static_cast<std::uint8_t>(v)),
                      machine::graphicsRomRoutine(static_cast<std::uint8_t>(v)));
        }
        EXPECT_EQ(rt::paletteSize(), 16);
        EXPECT_TRUE(m.graphics.sixteenColourMode());
        EXPECT_TRUE(pageBlank(m, 0));
        EXPECT_TRUE(pageBlank(m, 1));
        EXPECT_EQ(m.graphics.drawingPage(), 0);
        EXPECT_EQ(m.graphics.displayedPage(), 0);
        EXPECT_TRUE(m.textScreen.graphicsDisplayed());
        EXPECT_FALSE(m.textScreen.functionKeyLineShown());
        EXPECT_EQ(m.graphics.window(), machine::DrawingWindow{});
    });
    // Has to come after runProgram returns: while the body runs, this vector still holds the ROM
    // routine.
    EXPECT_EQ(m.vectors.get(0xA8), before);
}

// The palette size is found by asking the display, while the line count has to survive unchanged;
// the 20-line case shows that start-up does not force 25.
TEST(Screen, FindsThePaletteSizeAndTheLineCount) {
    struct Case {
        machine::PaletteSize display;
        int lines;
        int found;
    };
    const Case cases[] = {
        {machine::PaletteSize::Sixteen, 25, 16},
        {machine::PaletteSize::Eight, 25, 8},
        {machine::PaletteSize::Sixteen, 20, 16},
    };
    for (const Case& c : cases) {
        machine::MachineConfig config;
        config.paletteSize = c.display;
        machine::Machine m(config);
        m.textScreen.setLineCount(c.lines);
        // A position away from the corner, so that a probe which left the cursor at 0, 0 or at its
        // own place would be noticed.
        m.textScreen.setCursor(7, 3);
        runProgram(m, [&] {
            EXPECT_EQ(rt::paletteSize(), c.found);
            EXPECT_EQ(m.textScreen.lineCount(), c.lines);
            // The probe put the cursor back where it was.
            EXPECT_EQ(m.textScreen.cursorColumn(), 7);
            EXPECT_EQ(m.textScreen.cursorLine(), 3);
        });
        // Checked again outside, since termination also works on the screen and must leave the
        // line count alone.
        EXPECT_EQ(m.textScreen.lineCount(), c.lines);
    }
}

// Set-up is put off until the first screen operation and done once. Both display kinds are run
// because the number of palette calls follows the palette size.
TEST(Screen, FirstUseClearsBothPagesAndResetsThePalette) {
    for (const auto display : {machine::PaletteSize::Sixteen, machine::PaletteSize::Eight}) {
        machine::MachineConfig config;
        config.paletteSize = display;
        machine::Machine m(config);
        runProgram(m, [&] {
            // Leftovers that appeared after the start-up.
            fillPage(m, 0, 5);
            fillPage(m, 1, 6);
            // Installed after the pages are filled and before the first use, so the log holds the
            // set-up from its first call.
            startRecording(m);
            rt::openGraphicsScreen(0);
            const int size = rt::paletteSize();
            // Five calls for the window and the two pages, then one 0xA4 per palette entry: 21
            // calls in all with sixteen colours, 13 with eight. The order counts as well as the
            // number.
            EXPECT_EQ(callLog(), repeated({0xA2, 0xA1, 0xA5, 0xA1, 0xA5}, 0xA4, size));
            EXPECT_TRUE(pageBlank(m, 0));
            EXPECT_TRUE(pageBlank(m, 1));
            for (int code = 0; code < size; ++code) EXPECT_EQ(m.graphics.palette(code), rt::DEFAULT_PALETTE[code]);
            // A second screen operation sets nothing up again.
            callLog().clear();
            rt::openGraphicsScreen(0);
            EXPECT_TRUE(callLog().empty());
        });
    }
}

// Argument 0 clears the text and the drawing page, hides the cursor and puts it in the top left
// corner.
TEST(Screen, ClearScreenBlanksTextAndGraphics) {
    machine::Machine m;
    runProgram(m, [&] {
        // Opens the screen ahead of the recording; otherwise the calls of the first-use set-up
        // would stand in the log before those of clearScreen.
        rt::openGraphicsScreen(0);
        for (char ch : std::string("hello\r\nworld")) m.consoleOutput(static_cast<std::uint8_t>(ch));
        rt::drawCircle(100, 100, 5.0f, 3);
        fillPage(m, 1, 2);  // page 1 is not the drawing page: it stays
        startRecording(m);
        rt::clearScreen(0);
        // 0xA5 comes once here but twice in the first-use set-up, which clears both pages: just
        // one page is cleared.
        EXPECT_EQ(callLog(), (std::vector<std::uint8_t>{0xA2, 0xA5, 0xA7}));
        EXPECT_TRUE(textBlank(m));
        EXPECT_TRUE(pageBlank(m, 0));
        EXPECT_FALSE(m.textScreen.cursorVisible());
        EXPECT_EQ(m.textScreen.cursorColumn(), 0);
        EXPECT_EQ(m.textScreen.cursorLine(), 0);
    });
}

// Argument -1 clears both layers, 1 the graphics alone and 2 the text alone.
TEST(Screen, ClearScreenFormsClearTheirOwnLayer) {
    struct Case {
        std::int16_t what;
        bool textCleared;
        bool graphicsCleared;
    };
    for (const Case c : {Case{-1, true, true}, Case{1, false, true}, Case{2, true, false}}) {
        machine::Machine m;
        runProgram(m, [&] {
            // Both layers need something on them before the clear, a character and a circle, or a
            // layer that was left alone would look the same as a cleared one.
            rt::openGraphicsScreen(0);
            m.consoleOutput('x');
            rt::drawCircle(100, 100, 5.0f, 3);
            rt::clearScreen(c.what);
            EXPECT_EQ(textBlank(m), c.textCleared) << c.what;
            EXPECT_EQ(pageBlank(m, 0), c.graphicsCleared) << c.what;
        });
    }
}

// Checks the calls termination makes, in order, by leaving the recorders in place when the body
// ends.
TEST(Screen, RestoreHandsTheScreenBackInOrder) {
    machine::Machine m;
    runProgram(m, [&] {
        rt::openGraphicsScreen(0);
        rt::clearScreen(0);
        rt::drawCircle(320, 200, 5.0f, 4);
        // The last statement of the body, so that the log holds no drawing calls, just what the
        // restore does.
        startRecording(m);
    });
    // Start state again (colour mode, palette, window, both pages), both
    // pages once more, then the BIOS afresh.
    const std::vector<std::uint8_t> pages = {0xA2, 0xA1, 0xA5, 0xA1, 0xA5};
    // The whole list has 28 entries: 1 + 16 + 5 here, five more for the pages and the closing
    // 0xA0.
    std::vector<std::uint8_t> expected = repeated({0xA3}, 0xA4, 16, pages);
    expected.insert(expected.end(), pages.begin(), pages.end());
    expected.push_back(0xA0);
    EXPECT_EQ(callLog(), expected);
    // The recorders were put back by the restore itself.
    EXPECT_EQ(m.vectors.get(0xA0), nullptr);
}

// Runs a normal end and a list of failing calls through the same checks: an error must undo the
// screen as completely as a normal end does.
TEST(Screen, EveryEndLeavesGraphicsOffAndTheFunctionKeyLineShown) {
    struct Case {
        const char* name;
        void (*body)();
        std::uint16_t errorCode;
    };
    // Two radii need care. -0.0f is refused with error 5 although 0.0f is a valid radius, so a
    // plain "less than 0" test would not do. 32767.5f lies halfway between 32767 and 32768 and
    // rounds to the even 32768, which no longer fits 16 signed bits, so it gives error 6 for
    // overflow, not 5.
    const Case cases[] = {
        {"normal end",
         [] {
             rt::openGraphicsScreen(0);
             rt::clearScreen(0);
             rt::drawCircle(10, 10, 3.0f, 5);
             rt::setForegroundColour(7);
             rt::clearScreen(0);
         },
         0},
        {"negative zero radius", [] { rt::drawCircle(10, 10, -0.0f, 5); }, 5},
        {"negative radius", [] { rt::drawCircle(10, 10, -1.0f, 5); }, 5},
        {"colour below -1", [] { rt::drawCircle(10, 10, 1.0f, -2); }, 5},
        {"radius rounds past 32767", [] { rt::drawCircle(10, 10, 32767.5f, 5); }, 6},
        {"huge radius", [] { rt::drawCircle(10, 10, 1.0e9f, 5); }, 6},
        {"foreground 32", [] { rt::setForegroundColour(32); }, 5},
        {"foreground -1", [] { rt::setForegroundColour(-1); }, 5},
        {"mode 1", [] { rt::openGraphicsScreen(1); }, 5},
        {"clear 3", [] { rt::clearScreen(3); }, 5},
        {"clear -2", [] { rt::clearScreen(-2); }, 5},
    };
    for (const Case& c : cases) {
        machine::Machine m;
        // An unusual cursor form, so the later comparison shows that the form found at the start
        // comes back and not some standard one.
        m.textScreen.setCursorForm({2, 9, false});
        const ProgramRun run = runProgram(m, c.body);
        EXPECT_EQ(run.result.runtimeErrorCode, c.errorCode) << c.name;
        // A run-time error still exits with 0; the error number travels in runtimeErrorCode.
        EXPECT_EQ(run.result.exitCode, 0) << c.name;
        EXPECT_FALSE(m.textScreen.graphicsDisplayed()) << c.name;
        EXPECT_TRUE(m.textScreen.functionKeyLineShown()) << c.name;
        EXPECT_TRUE(m.textScreen.cursorVisible()) << c.name;
        EXPECT_EQ(m.textScreen.cursorForm(), (machine::CursorForm{2, 9, false})) << c.name;
        EXPECT_TRUE(pageBlank(m, 0)) << c.name;
        EXPECT_TRUE(pageBlank(m, 1)) << c.name;
        EXPECT_EQ(m.vectors.get(0xA8), nullptr) << c.name;
        // The escapes: hide at start, show at the end.
        EXPECT_NE(run.console.find("\x1b[>1h"), std::string::npos) << c.name;
        const std::size_t shown = run.console.find("\x1b[>1l");
        // Must stop the test here: npos is the largest value of its type, so the order check below
        // would pass if the escape were absent.
        ASSERT_NE(shown, std::string::npos) << c.name;
        EXPECT_GT(shown, run.console.find("\x1b[>1h")) << c.name;
    }
}

TEST(Screen, ErrorReportPointsAtTheCaller) {
    machine::Machine m;
    // Lives outside the body because the expected report is built from it after the program has
    // ended.
    std::source_location where;
    const ProgramRun run = runProgram(m, [&] {
        // One line: the report names the line of the call.
        // clang-format off
        where = std::source_location::current(); rt::drawCircle(1, 1, -2.0f, 1);
        // clang-format on
    });
    // The report is rebuilt from error 5 and the noted location and searched for in the console
    // text, which also holds escapes and the rest of the report.
    EXPECT_NE(run.console.find(rt::errorReport(5, rt::codeLocationOf(where))), std::string::npos);
}

// A tie goes to the even neighbour, so 2.5 becomes 2 but 3.5 becomes 4, and 0.5 becomes 0, which
// is drawn as a circle of radius 0 and raises no error.
TEST(Screen, RadiusRoundsToNearestTiesToEven) {
    const std::pair<float, int> cases[] = {{2.5f, 2},  {3.5f, 4}, {0.5f, 0}, {1.5f, 2},
                                           {4.49f, 4}, {0.0f, 0}, {5.0f, 5}};
    for (const auto& [radiusOf, wholeOf] : cases) {
        // clang 14 (the browser build's) cannot capture structured bindings.
        const float radius = radiusOf;
        const int whole = wholeOf;
        machine::Machine m;
        runProgram(m, [&] {
            rt::drawCircle(300, 200, radius, 7);
            // A separate graphics unit draws with the radius already rounded. Comparing whole
            // pages catches stray pixels as well as missing ones.
            machine::Graphics reference;
            reference.circle(300, 200, whole, 7);
            EXPECT_EQ(m.graphics.page(0), reference.page(0)) << radius;
        });
    }
}

// The foreground starts as 7, and -1 is looked up at the time of each drawing: the second circle
// covers the same pixels in 13.
TEST(Screen, ColourMinusOneDrawsInTheForeground) {
    machine::Machine m;
    runProgram(m, [&] {
        rt::drawCircle(300, 200, 3.0f, -1);
        // A page is stored row by row, 640 codes to a row, so this is x = 303, y = 200: the
        // rightmost point of a circle of radius 3 around 300, 200.
        EXPECT_EQ(m.graphics.page(0)[200 * 640 + 303], 7);
        rt::setForegroundColour(13);
        rt::drawCircle(300, 200, 3.0f, -1);
        EXPECT_EQ(m.graphics.page(0)[200 * 640 + 303], 13);
    });
}

// With eight colours just the low three bits of a code remain: 12 is 1100 in binary and becomes
// 100, or 4, and 8 becomes 0. With sixteen colours the code is kept.
TEST(Screen, EightColourDisplayReducesCodes) {
    struct Case {
        machine::PaletteSize display;
        std::int16_t colour;
        std::uint8_t drawn;
    };
    // clang-format off
    const Case cases[] = {
        {machine::PaletteSize::Eight, 8, 0},
        {machine::PaletteSize::Eight, 12, 4},
        {machine::PaletteSize::Eight, 15, 7},
        {machine::PaletteSize::Sixteen, 12, 12},
        {machine::PaletteSize::Sixteen, 8, 8},
    };
    // clang-format on
    for (const Case& c : cases) {
        machine::MachineConfig config;
        config.paletteSize = c.display;
        machine::Machine m(config);
        runProgram(m, [&] {
            rt::drawCircle(300, 200, 4.0f, c.colour);
            EXPECT_EQ(m.graphics.page(0)[200 * 640 + 304], c.drawn) << c.colour;
            // For colour 8 the pixel is 0 on a blank page with or without a drawing, so the colour
            // the session keeps is compared too.
            EXPECT_EQ(rt::session().screen.drawingColour, c.drawn) << c.colour;
        });
    }
}

// Drawing in code 0 overwrites whatever lies under the circle; nothing remembers which circle a
// pixel came from.
TEST(Screen, ErasingACircleRemovesPixelsItSharesWithOthers) {
    machine::Machine m;
    runProgram(m, [&] {
        rt::drawCircle(100, 100, 5.0f, 2);
        rt::drawCircle(104, 100, 5.0f, 3);
        rt::drawCircle(100, 100, 5.0f, 0);
        // The reference never draws the first circle. Equal pages therefore mean that erasing
        // removes all of it, along with the points where it crosses the second circle.
        machine::Graphics expected;
        expected.circle(104, 100, 5, 3);
        expected.circle(100, 100, 5, 0);
        EXPECT_EQ(m.graphics.page(0), expected.page(0));
    });
}

// The whole-radius circle leaves what drawCircle leaves for the same radius
// as a float: the pixels, the registers, the drawing colour, the error, and
// the vector's routine run when someone else's is in it.
TEST(Screen, WholeRadiusCircleMatchesDrawCircle) {
    // hooked puts the recorders into the vectors; first leaves out the earlier drawing, so that
    // the tested call itself has to do the first-use set-up.
    struct Case {
        const char* name;
        std::int16_t radius, colour;
        bool hooked, eightColours, first = false;
    };
    const Case cases[] = {
        {"plain", 4, 12, false, false},
        {"radius 0", 0, 3, false, false},
        {"foreground", 3, -1, false, false},
        {"eight colours", 5, 12, false, true},
        {"hooked vector", 2, 9, true, false},
        {"negative radius", -1, 5, false, false},
        {"colour below -1", 1, -2, false, false},
        {"first drawing", 5, 4, false, false, true},
        {"first drawing, bad radius", -3, 4, false, false, true},
    };
    for (const Case& c : cases) {
        // What one run leaves behind. In the error cases the body ends at the drawing call, so
        // these fields keep their initial values in both runs and the error code is what is
        // compared.
        struct Outcome {
            std::uint16_t error;
            std::vector<std::uint8_t> page, otherPage, calls;
            int radiusX = -1, radiusY = -1, colour = -1, drawingColour = -1;
        };
        // Each variant gets a machine of its own, prepared the same way, so a difference can come
        // just from the drawing call.
        const auto run = [&](bool whole) {
            machine::MachineConfig config;
            if (c.eightColours) config.paletteSize = machine::PaletteSize::Eight;
            machine::Machine m(config);
            fillPage(m, 1, 3);  // what the first drawing's set-up clears
            callLog().clear();
            Outcome o;
            o.error = runProgram(m, [&] {
                          if (!c.first) rt::drawCircle(100, 100, 1.0f, 6);  // the set-up done before
                          // After the preparing circle, so the log holds the tested call alone.
                          // Without hooking the log stays empty.
                          if (c.hooked) startRecording(m);
                          if (whole) {
                              rt::drawWholeCircle(300, 200, c.radius, c.colour);
                          } else {
                              // A 16-bit whole number converts to float exactly, so both variants
                              // are given the same radius.
                              rt::drawCircle(300, 200, static_cast<float>(c.radius), c.colour);
                          }
                          // Registers and pages are copied while the program still runs, because
                          // termination resets the screen and blanks both pages.
                          const machine::GraphicsRegisters& r = m.graphics.registers;
                          o.radiusX = r.radiusX, o.radiusY = r.radiusY, o.colour = r.colour;
                          o.drawingColour = rt::session().screen.drawingColour;
                          o.page.assign(m.graphics.page(0).begin(), m.graphics.page(0).end());
                          o.otherPage.assign(m.graphics.page(1).begin(), m.graphics.page(1).end());
                          o.calls = callLog();
                      }).result.runtimeErrorCode;
            return o;
        };
        const Outcome viaFloat = run(false), viaWhole = run(true);
        EXPECT_EQ(viaWhole.error, viaFloat.error) << c.name;
        EXPECT_EQ(viaWhole.page, viaFloat.page) << c.name;
        EXPECT_EQ(viaWhole.otherPage, viaFloat.otherPage) << c.name;
        EXPECT_EQ(viaWhole.calls, viaFloat.calls) << c.name;
        EXPECT_EQ(viaWhole.radiusX, viaFloat.radiusX) << c.name;
        EXPECT_EQ(viaWhole.radiusY, viaFloat.radiusY) << c.name;
        EXPECT_EQ(viaWhole.colour, viaFloat.colour) << c.name;
        EXPECT_EQ(viaWhole.drawingColour, viaFloat.drawingColour) << c.name;
        if (c.hooked) {
            // Equal logs would also result if both variants went past the vector; this demands
            // exactly one call through it.
            EXPECT_EQ(viaWhole.calls, std::vector<std::uint8_t>{machine::GRAPHICS_CIRCLE}) << c.name;
        }
    }
}
