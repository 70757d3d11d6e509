// The program on a web page (emscripten). The web page's script hands over the
// URL's query as name=value pairs; they become the command line, so every
// value is read as the command line reads it, but what goes wrong is said in
// the web page's own terms: the parameter as the address has it and the values
// it takes. What only a terminal or a file system can do is no setting of
// the web page.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten.h>

#include "app/driver.h"
#include "host/cli/options.h"
#include "host/run/run.h"
#include "host/script/key_script.h"
#include "host/web/web_front_end.h"

// The run is over, with the exit status the command line would give.
// JavaScript inside: not C++ to format.
// clang-format off
EM_JS(void, crawlersEnded, (int status), { Module.crawlersWebPage.ended(status); });
// clang-format on

namespace {

constexpr int USAGE_ERROR = 2;

// The query's names, in the order the web page's help lists them; colors is
// colours' other spelling.
constexpr std::string_view WEB_PAGE_SETTINGS[] = {"count",  "speed", "colours", "colors",
                                                  "aspect", "clock", "keys",    "help"};
constexpr const char* SETTINGS_LIST = "count, speed, colours, aspect, clock and keys";
constexpr const char* COUNT_TAKES = "the number of crawlers, 1 to 727 (default 8)";

bool isWebPageSetting(std::string_view name) {
    for (std::string_view setting : WEB_PAGE_SETTINGS) {
        if (setting == name) return true;
    }
    return false;
}

const host::OptionInfo* optionNamed(const std::vector<host::OptionInfo>& table, std::string_view name) {
    for (const host::OptionInfo& option : table) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

// The command line's help texts speak of --options; the web page's of settings.
std::string inWebPageTerms(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "--") == 0 && i + 2 < text.size() && text[i + 2] >= 'a' && text[i + 2] <= 'z') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string webPageHelp() {
    const std::vector<host::OptionInfo> table = host::optionTable();
    std::string text =
        "The address's query sets the run, e.g. ?count=300&speed=max&aspect=square.\n"
        "The page writes every run's settings into the address, so it is a link to the run on screen.\n\n";
    text += std::string("count=N\n    ") + COUNT_TAKES +
            ", read as the original read its command line: 2.5 gives 2 and &H10 gives 16\n";
    for (std::string_view name : WEB_PAGE_SETTINGS) {
        const host::OptionInfo* option = optionNamed(table, name);
        if (name == "count" || name == "help" || !option || option->alias) continue;
        text +=
            std::string(name) + "=" + std::string(option->valueName) + "\n    " + inWebPageTerms(option->help) + "\n";
    }
    text += "help\n    this text\n";
    return text;
}

struct WebPageCommandLine {
    std::vector<std::string> arguments;
    std::string count;  // as the query gives it; empty when it gives none
    std::string error;  // the page's message, empty when good
};

// Each pair "name=value" ("name" alone: no value) to the option of that
// name; count is the program's own argument.
WebPageCommandLine commandLineOf(const std::vector<std::string>& pairs) {
    const std::vector<host::OptionInfo> table = host::optionTable();
    WebPageCommandLine line;
    std::vector<std::string> tail;
    for (const std::string& pair : pairs) {
        const std::size_t eq = pair.find('=');
        const std::string name = pair.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
        const host::OptionInfo* option = optionNamed(table, name);
        if (!isWebPageSetting(name) || (name != "count" && !option)) {
            line.error = "the page has no setting '" + name + "'; its settings are " + SETTINGS_LIST +
                         " (?help says what each takes)";
            return line;
        }
        if (name == "count") {
            line.count = value;
            tail.push_back(value);
        } else if (option->valueName.empty()) {
            if (!value.empty()) {
                line.error = pair + ": " + name + " takes no value (?" + name + ")";
                return line;
            }
            line.arguments.push_back("--" + name);
        } else {
            line.arguments.push_back("--" + name + "=" + value);
        }
    }
    if (!tail.empty()) {
        line.arguments.push_back("--");
        line.arguments.insert(line.arguments.end(), tail.begin(), tail.end());
    }
    return line;
}

// The values are checked as the command line checks them; the message
// names the setting as the address has it.
std::string checkValues(const WebPageCommandLine& line) {
    const host::ParseResult parsed = host::parseOptions(line.arguments);
    if (!parsed.error.empty()) {
        if (parsed.badOption.empty()) return parsed.error;
        std::string value;
        for (const std::string& argument : line.arguments) {
            if (argument.compare(0, parsed.badOption.size() + 3, "--" + parsed.badOption + "=") == 0) {
                value = argument.substr(parsed.badOption.size() + 3);
            }
        }
        return parsed.badOption + "=" + value + ": " + parsed.badOption + " takes " + parsed.accepted;
    }
    if (std::string keysError; !host::KeyScript::parse(parsed.options.keys, keysError)) {
        constexpr std::string_view PREFIX = "--keys: ";
        if (keysError.compare(0, PREFIX.size(), PREFIX) == 0) keysError.erase(0, PREFIX.size());
        return "keys=" + parsed.options.keys + ": " + keysError;
    }
    return {};
}

int runWebPage(const std::vector<std::string>& pairs) {
    const WebPageCommandLine line = commandLineOf(pairs);
    std::string error = line.error.empty() ? checkValues(line) : line.error;
    if (!error.empty()) {
        std::fprintf(stderr, "crawlers: %s\n", error.c_str());
        return USAGE_ERROR;
    }
    for (const std::string& argument : line.arguments) {
        if (argument == "--help") {
            std::fputs(webPageHelp().c_str(), stdout);
            return 0;
        }
    }
    // Only the web page's settings reach the run: nothing to refuse.
    const int status =
        host::runMain(line.arguments, host::FrontEndChoice{nullptr, host::openFrontEndOf<host::WebFrontEnd>});
    // The program reads the count itself and reports a bad one in its own
    // words on the screen (ending normally): the web page says what it takes.
    if (status == 0 && !line.count.empty() && app::lastStopCause() == app::StopCause::None) {
        std::fprintf(stderr, "crawlers: count=%s: count is %s\n", line.count.c_str(), COUNT_TAKES);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const int status = runWebPage(std::vector<std::string>(argv + 1, argv + argc));
    // A main that handed control to the browser on the way returned to it
    // long ago: the web page hears of the end from here.
    std::fflush(stdout);
    std::fflush(stderr);
    crawlersEnded(status);
    return status;
}
