// How the terminal's picture is chosen: the option, the terminal's answers,
// the environment as a hint.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/terminal/terminal_detect.h"

namespace {

using host::TerminalGraphics;

// Checks how terminal replies are read and how a picture mode is chosen from them, without a real
// terminal: replies are literal byte strings and the environment is built by env(). The parsing
// tests pass bytes to parseTerminalAnswers() and compare both the facts found and the bytes left
// over. The choice test skips the parser and hands ready-made TerminalAnswers to chooseGraphics(),
// along with the option, the environment and whether sixel is built in. The tests share no state,
// so they can run in any order.
host::TerminalEnvironment env(const char* term, const char* colorTerm = "", bool tmux = false, bool sty = false,
                              bool kitty = false) {
    host::TerminalEnvironment e;
    e.term = term;
    e.colorTerm = colorTerm;
    e.tmux = tmux;
    e.screen = sty;
    e.kittyWindow = kitty;
    return e;
}

TEST(TerminalDetect, AnswersAreReadAndOtherBytesKept) {
    struct Case {
        std::string bytes;
        bool answered, kitty, sixel;
        std::string other;
    };
    // The device attributes reply (ESC [ ? ... c) is what sets answered: kitty's OK alone turns on
    // kittyGraphics but leaves answered false. Parameter 4 means sixel wherever it stands in the
    // list, first or in the middle. A reply that lacks its final c stays in other byte for byte.
    const Case cases[] = {
        {"\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, true, false, ""},
        {"\x1b[?63;1;2;4;6;9;15;22c", true, false, true, ""},
        {"\x1b[?1;2c", true, false, false, ""},
        {"\x1b[?64;14c", true, false, false, ""},  // 14 is not 4
        {"\x1b[?4c", true, false, true, ""},
        {"\x1b_Gi=31;ENODATA:no\x1b\\\x1b[?62c", true, false, false, ""},
        {"a\x1b[?1;2cb", true, false, false, "ab"},
        {"\x1b_Gi=31;OK\x1b\\", false, true, false, ""},
        {"", false, false, false, ""},
        {"\x1b[?1;2", false, false, false, "\x1b[?1;2"},
    };
    for (const Case& c : cases) {
        const host::TerminalAnswers a = host::parseTerminalAnswers(c.bytes);
        EXPECT_EQ(a.answered, c.answered) << c.bytes.substr(1);
        EXPECT_EQ(a.kittyGraphics, c.kitty) << c.bytes.substr(1);
        EXPECT_EQ(a.sixel, c.sixel) << c.bytes.substr(1);
        // Keys typed around a reply must not be lost with it: "a", a reply and "b" leave "ab", in
        // the order typed.
        EXPECT_EQ(a.other, c.other) << c.bytes.substr(1);
    }
}

TEST(TerminalDetect, PixelSizesAreReadFromTheirAnswers) {
    struct Case {
        std::string bytes;
        int cellWidth, cellHeight, windowWidth, windowHeight;
        std::string other;
    };
    // Size reports give the height before the width, so "6;13;6t" is a cell 6 wide and 13 high,
    // and "4;312;480t" a window 480 wide and 312 high. A size that was not reported stays 0.
    const Case cases[] = {
        {"\x1b[6;13;6t\x1b[4;312;480t\x1b[?63;4c", 6, 13, 480, 312, ""},
        {"\x1b[4;600;800t\x1b[?62c", 0, 0, 800, 600, ""},
        // Another report, or one cut short, is no size.
        {"\x1b[8;24;80t\x1b[?62c", 0, 0, 0, 0, "\x1b[8;24;80t"},
        {"\x1b[6;13t\x1b[?62c", 0, 0, 0, 0, "\x1b[6;13t"},
        {"x\x1b[6;20;10ty", 10, 20, 0, 0, "xy"},
    };
    for (const Case& c : cases) {
        const host::TerminalAnswers a = host::parseTerminalAnswers(c.bytes);
        EXPECT_EQ(a.cellWidth, c.cellWidth) << c.bytes.substr(1);
        EXPECT_EQ(a.cellHeight, c.cellHeight) << c.bytes.substr(1);
        EXPECT_EQ(a.windowWidth, c.windowWidth) << c.bytes.substr(1);
        EXPECT_EQ(a.windowHeight, c.windowHeight) << c.bytes.substr(1);
        EXPECT_EQ(a.other, c.other) << c.bytes.substr(1);
    }
    const std::string query(host::pixelSizeQuery());
    // 16t asks for the cell size and 14t for the window size. The device attributes request comes
    // last because its reply marks the end of the answers, even from a terminal that ignores the
    // other two.
    EXPECT_EQ(query, "\x1b[16t\x1b[14t\x1b[c");
}

TEST(TerminalDetect, QueryAsksForGraphicsThenDeviceAttributes) {
    const std::string query(host::terminalQuery());
    EXPECT_EQ(query.find("\x1b_G"), 0u);
    EXPECT_NE(query.find("a=q"), std::string::npos);
    // The last three bytes are ESC, [ and c. With this request at the end, a terminal without
    // kitty graphics still sends something that sets answered.
    EXPECT_EQ(query.substr(query.size() - 3), "\x1b[c");
}

TEST(TerminalDetect, PictureFollowsOptionThenAnswersThenHints) {
    host::TerminalAnswers kitty;
    kitty.answered = kitty.kittyGraphics = true;
    host::TerminalAnswers sixel;
    sixel.answered = sixel.sixel = true;
    host::TerminalAnswers plain;
    plain.answered = true;
    // Silent means the question was asked and nothing came back; std::nullopt in the table means
    // it was never asked. Only the silent state lets the kitty hints in the environment decide.
    const host::TerminalAnswers silent;
    using G = host::TerminalGraphicsOption;
    struct Case {
        const char* name;
        G option;
        host::TerminalEnvironment e;
        std::optional<host::TerminalAnswers> answers;
        bool sixelBuilt;
        TerminalGraphics want;
    };
    // The rows fix the precedence. A forced option beats the answers and tmux, except that sixel
    // falls back to text when it is not built. Under Auto, tmux or screen gives text even if the
    // answers claim graphics; after that the answers count, and the hints last.
    const Case cases[] = {
        {"forced text", G::Text, env("xterm-kitty"), kitty, true, TerminalGraphics::Text},
        {"forced kitty", G::Kitty, env("tmux-256color", "", true), std::nullopt, true, TerminalGraphics::Kitty},
        {"forced sixel", G::Sixel, env("xterm"), plain, true, TerminalGraphics::Sixel},
        {"forced sixel, not built", G::Sixel, env("xterm"), plain, false, TerminalGraphics::Text},
        {"kitty answers", G::Auto, env("xterm-256color"), kitty, true, TerminalGraphics::Kitty},
        {"sixel answers", G::Auto, env("xterm"), sixel, true, TerminalGraphics::Sixel},
        {"sixel, not built", G::Auto, env("xterm"), sixel, false, TerminalGraphics::Text},
        {"plain terminal", G::Auto, env("xterm-256color"), plain, true, TerminalGraphics::Text},
        {"answered, kitty variable ignored", G::Auto, env("xterm", "", false, false, true), plain, true,
         TerminalGraphics::Text},
        {"silent, kitty variable", G::Auto, env("xterm", "", false, false, true), silent, true,
         TerminalGraphics::Kitty},
        {"silent, kitty TERM", G::Auto, env("xterm-kitty"), silent, true, TerminalGraphics::Kitty},
        {"silent", G::Auto, env("xterm"), silent, true, TerminalGraphics::Text},
        {"inside tmux", G::Auto, env("xterm", "", true), sixel, true, TerminalGraphics::Text},
        {"inside screen", G::Auto, env("xterm", "", false, true), kitty, true, TerminalGraphics::Text},
        {"TERM screen", G::Auto, env("screen.xterm-256color"), kitty, true, TerminalGraphics::Text},
        {"not asked", G::Auto, env("xterm"), std::nullopt, true, TerminalGraphics::Text},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::chooseGraphics(c.option, c.e, c.answers, c.sixelBuilt), c.want) << c.name;
    }
    // The tmux flag is false here, so the TERM name alone has to be enough to hold the question
    // back.
    EXPECT_FALSE(host::shouldQueryTerminal(G::Auto, env("tmux-256color")));
    EXPECT_FALSE(host::shouldQueryTerminal(G::Auto, env("xterm", "", false, true)));
    EXPECT_FALSE(host::shouldQueryTerminal(G::Text, env("xterm")));
    EXPECT_TRUE(host::shouldQueryTerminal(G::Auto, env("xterm")));
}

TEST(TerminalDetect, ADumbTerminalShowsNoPicture) {
    for (const char* term : {"dumb", "xterm-256color", "", "screen", "linux"}) {
        // This local hides the env() helper inside the loop, so just term is set and the other
        // fields keep their defaults.
        host::TerminalEnvironment env;
        env.term = term;
        EXPECT_EQ(host::cannotShowPictures(env), std::string(term) == "dumb") << term;
    }
}

TEST(TerminalDetect, ColourDepthFromTheEnvironment) {
    EXPECT_EQ(host::colourDepthFor(env("xterm", "truecolor")), host::ColourDepth::TrueColour);
    EXPECT_EQ(host::colourDepthFor(env("xterm", "24bit")), host::ColourDepth::TrueColour);
    EXPECT_EQ(host::colourDepthFor(env("xterm-256color", "")), host::ColourDepth::Colours256);
    // COLORTERM counts for true colour by its value, not by being set: "yes" is passed over and
    // the 256color in TERM decides.
    EXPECT_EQ(host::colourDepthFor(env("tmux-256color", "yes")), host::ColourDepth::Colours256);
    EXPECT_EQ(host::colourDepthFor(env("xterm", "")), host::ColourDepth::Colours16);
    EXPECT_EQ(host::colourDepthFor(env("linux", "")), host::ColourDepth::Colours16);
}

}  // namespace
