#include "host/cli/help.h"

namespace host {

std::string helpText() {
    return R"(Usage: crawlers [OPTIONS] [COUNT]

Chains of circle outlines crawl over a black 640 x 400 screen until a key,
the STOP key or a three-minute limit ends the run. COUNT is the number of
crawlers (default 8, at most 727); it is read as the original read its
command line, so "crawlers 2.5" gives 2 and "crawlers &H10" gives 16.

Options:
  --display=window|terminal|headless
                         where to show the picture (default: a window when a
                         display is available, else the terminal)
  --speed=normal|max|FACTOR
                         normal keeps the original machine's pace, max runs
                         as fast as possible, a FACTOR such as 2 or 0.5
                         multiplies the normal speed
  --clock=HH:MM:SS.CC    the time of day the run starts at (seed and time
                         limit follow it)
  --keys=SPEC            scripted key presses, a comma-separated list of
                         AT:KEY; AT is a frame number or @SECONDS of emulated
                         time, KEY a character or ESC, RETURN, SPACE, TAB, BS,
                         STOP, HELP, HOME, INS, DEL, ROLLUP, ROLLDOWN, UP,
                         DOWN, LEFT, RIGHT, F1..F10, optionally after CTRL+,
                         SHIFT+, GRPH+   (e.g. --keys=100:STOP,20:CTRL+S)
  --trace=FILE           write placement, colours and every crawler step
                         to FILE as comma-separated lines
  --screenshot=FILE      write the picture after the last frame as a PNG
  --aspect=4:3|square    4:3 shows the pixels 1.2 times as tall as wide, as
                         on the original monitor (default); square does not
  --scale=N              the window's first size, N times 640 pixels wide
  --fullscreen           start in full screen (Alt+Enter or F11 toggles)
  --colours=16|8         16 colours, or the 8-colour display
  --terminal-graphics=auto|kitty|sixel|text
                         how the terminal shows the picture (default: ask
                         the terminal)
  --help                 show this help and exit
  --version              show the version and exit

Keys (window and terminal):
  any key ends the run; CTRL+S pauses until the next key.
  STOP = Pause/Break or F12, HELP = End, HOME/CLR = Home, ROLL UP = Page Up,
  ROLL DOWN = Page Down, INS = Insert, DEL = Delete, COPY = Print Screen,
  f1..f10 = F1..F10, GRPH = Alt; letters, digits and symbols by the
  character they type. Alt+Enter and F11 toggle full screen in the window.

Exit status: 0 after a normal end and after a run-time error report,
1 when the trace or the screenshot could not be written, 2 for a bad
command line, 128 + N after signal N (SIGINT, SIGTERM, SIGHUP) in the
terminal, 255 when no display could be opened.
)";
}

// The version is the project version, handed in by the build.
std::string versionText() { return "crawlers " CRAWLERS_VERSION "\n"; }

}  // namespace host
