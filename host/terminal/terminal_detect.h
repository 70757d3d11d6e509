#pragma once
// What the terminal can show: asked of the terminal itself where it can
// answer, with the environment only as a hint.

#include <optional>
#include <string>
#include <string_view>

#include "host/cli/options.h"
#include "host/terminal/render/terminal_colour.h"

namespace host {

// How the terminal shows the picture: kitty graphics, sixel, or text cells.
enum class TerminalGraphics { Kitty, Sixel, Text };

// The variables that say something about the terminal.
struct TerminalEnvironment {
    std::string term;
    std::string colorTerm;
    bool tmux = false;         // TMUX set
    bool screen = false;       // STY set
    bool kittyWindow = false;  // KITTY_WINDOW_ID set

    static TerminalEnvironment fromProcess();
};

// tmux and screen hide images from the terminal outside: text there.
bool insideMultiplexer(const TerminalEnvironment& env);
// A terminal that takes no escape sequences at all (TERM=dumb): no picture
// of any kind, unless the user forces one.
bool cannotShowPictures(const TerminalEnvironment& env);
ColourDepth colourDepthFor(const TerminalEnvironment& env);

// What the terminal said to the graphics query and DA1, and the bytes that
// were no part of an answer (keys typed meanwhile).
struct TerminalAnswers {
    bool answered = false;  // DA1 came back
    bool kittyGraphics = false;
    bool sixel = false;  // DA1 lists attribute 4
    // Pixels, 0 where the terminal did not say: a cell's and the text area's.
    int cellWidth = 0;
    int cellHeight = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    std::string other;
};
TerminalAnswers parseTerminalAnswers(std::string_view bytes);
// The kitty graphics query, then DA1, which every terminal answers, so its
// answer ends the wait.
std::string_view terminalQuery();
// The cell's and the window's size in pixels, then DA1.
std::string_view pixelSizeQuery();
// Whether `bytes` hold a complete DA1 answer yet.
bool answersComplete(std::string_view bytes);

// Whether to ask the terminal at all.
bool shouldQueryTerminal(TerminalGraphicsOption option, const TerminalEnvironment& env);

// The picture to use; `answers` is empty when the terminal was not asked.
TerminalGraphics chooseGraphics(TerminalGraphicsOption option, const TerminalEnvironment& env,
                                const std::optional<TerminalAnswers>& answers, bool sixelBuilt);

// Ask the terminal on `fd` (raw mode already) and wait at most timeoutMs
// for the answer to DA1, which ends `query`.
TerminalAnswers queryTerminal(int fd, int timeoutMs, std::string_view query = terminalQuery());

}  // namespace host
