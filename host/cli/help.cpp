#include "host/cli/help.h"

#include <string_view>

#include "host/cli/options.h"

namespace host {
namespace {

constexpr std::size_t HELP_COLUMN = 25;  // where an option's text starts
constexpr std::size_t HELP_WIDTH = 78;

// The options from the option table, each with its text wrapped beside it.
std::string optionLines() {
    std::string out;
    for (const OptionInfo& option : optionTable()) {
        if (option.alias) continue;
        std::string line = "  ";
        if (option.shortName != 0) line += std::string{'-', option.shortName, ',', ' '};
        line += "--";
        line += option.name;
        if (!option.valueName.empty()) {
            line += '=';
            line += option.valueName;
        }
        if (line.size() + 1 > HELP_COLUMN) {
            out += line + "\n";
            line.clear();
        }
        line.resize(HELP_COLUMN, ' ');
        std::string_view words = option.help;
        bool lineHasWord = false;
        while (!words.empty()) {
            const std::size_t space = words.find(' ');
            const std::string_view word = words.substr(0, space);
            words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
            if (lineHasWord && line.size() + 1 + word.size() > HELP_WIDTH) {
                out += line + "\n";
                line.assign(HELP_COLUMN, ' ');
                lineHasWord = false;
            }
            if (lineHasWord) line += ' ';
            line += word;
            lineHasWord = true;
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace

std::string helpText() {
    std::string text = R"(Usage: crawlers [OPTIONS] [COUNT]

Chains of circle outlines crawl over a black 640 x 400 screen until a key,
the STOP key or a three-minute limit ends the run. COUNT is the number of
crawlers (default 8, at most 727); it is read as the original read its
command line, so "crawlers 2.5" gives 2 and "crawlers &H10" gives 16. After
--, every word is the count's, even one that looks like an option.

Options:
)";
    text += optionLines();
    text += R"(
Keys (window and terminal):
  any key ends the run; CTRL+S pauses until the next key.
  STOP = Pause/Break or F12, HELP = End, HOME/CLR = Home, ROLL UP = Page Up,
  ROLL DOWN = Page Down, INS = Insert, DEL = Delete, COPY = Print Screen,
  f1..f10 = F1..F10, GRPH = Alt; letters, digits and symbols by the
  character they type; any other character (kana, kanji, a key such as e
  acute) as its Shift-JIS code, or as the geta mark (U+3013) when the
  PC-9801 has no such character. Alt+Enter and F11 toggle full screen in
  the window.

Exit status: 0 after a normal end and after a run-time error report,
1 when the trace, the screenshot, the recording or this text could not be
written, 2 for a bad command line (a --record FILE of no known format or
two outputs naming one file among them),
128 + N after signal N (SIGINT, SIGTERM, SIGHUP, SIGQUIT
end the run in order in every display), 255 when no display could be
opened (or the --window-id window is not there) or was lost.
)";
    return text;
}

// The version is the project version, handed in by the build.
std::string versionText() { return "crawlers " CRAWLERS_VERSION "\n"; }

}  // namespace host
