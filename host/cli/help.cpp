#include "host/cli/help.h"

#include <string_view>

#include "host/cli/exit_status.h"
#include "host/cli/options.h"
#include "host/keys/key_guide.h"

namespace host {
namespace {

constexpr std::size_t HELP_COLUMN = 25;  // where an option's text starts
constexpr std::size_t HELP_WIDTH = 78;

// `left` with `text` wrapped beside it, from `column` on; a `left` too wide
// for its column stands on a line of its own.
void twoColumns(std::string_view left, std::string_view text, std::string& out, std::size_t column = HELP_COLUMN) {
    std::string line = "  ";
    line += left;
    if (!left.empty() && line.size() + 1 > column) {
        out += line + "\n";
        line.clear();
    }
    line.resize(column, ' ');
    bool lineHasWord = false;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        if (lineHasWord && line.size() + 1 + word.size() > HELP_WIDTH) {
            out += line + "\n";
            line.assign(column, ' ');
            lineHasWord = false;
        }
        if (lineHasWord) line += ' ';
        line += word;
        lineHasWord = true;
    }
    out += line + "\n";
}

// The options from the option table.
std::string optionLines() {
    std::string out;
    for (const OptionInfo& option : optionTable()) {
        if (option.alias) continue;
        std::string spelled;
        if (option.shortName != 0) spelled = std::string{'-', option.shortName, ',', ' '};
        spelled += "--";
        spelled += option.name;
        if (!option.valueName.empty()) {
            spelled += '=';
            spelled += option.valueName;
        }
        twoColumns(spelled, option.help, out);
    }
    return out;
}

// The keys from the key guide, under what keys do.
std::string keyLines() {
    std::string out;
    twoColumns("", keySummary(), out, 2);
    for (const KeyGuideRow& row : keyGuide()) twoColumns(row.pc98, row.host, out);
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
    text += "\nKeys (PC-9801 key, then yours; in a terminal as its escape sequences allow):\n";
    text += keyLines();
    text += "\nExit status:\n";
    for (const ExitStatusInfo& status : exitStatuses()) twoColumns(status.status, status.meaning, text, 10);
    return text;
}

// The version is the project version, handed in by the build.
std::string versionText() { return "crawlers " CRAWLERS_VERSION "\n"; }

}  // namespace host
