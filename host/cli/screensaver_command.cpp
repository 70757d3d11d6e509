/*
 * Translates the arguments Windows gives a screensaver into the program's own options.
 * parseScreensaverCommand finds the mode and window; for a run, screensaverRunArguments then
 * builds the option list from that command and the stored settings, replacing a count that
 * isScreensaverCount refuses.
 */
#include "host/cli/screensaver_command.h"

#include <charconv>

namespace host {

namespace {

// The help text names the same limit, so the two have to change together.
constexpr int MAX_COUNT = 727;

// from_chars takes no blanks, sign or "0x", and the end test refuses trailing text. Zero passes,
// so callers decide what it means.
std::optional<std::uintptr_t> parseWindow(const std::string& text) {
    std::uintptr_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<ScreensaverCommand> parseScreensaverCommand(const std::vector<std::string>& arguments,
                                                          std::string& error) {
    ScreensaverCommand command;
    // No arguments leaves the defaults: Configure without an owner window.
    if (arguments.empty()) return command;
    const std::string& first = arguments[0];
    if (first.size() < 2 || (first[0] != '/' && first[0] != '-')) {
        error = "unknown screensaver argument '" + first + "' (/s, /p HWND or /c)";
        return std::nullopt;
    }
    // Setting bit 0x20 makes an ASCII capital lower case: 'S' (0x53) becomes 's' (0x73).
    const char letter = static_cast<char>(first[1] | 0x20);
    // The window comes after a colon or as the next argument.
    std::string window;
    if (first.size() > 2) {
        if (first[2] != ':') {
            error = "unknown screensaver argument '" + first + "' (/s, /p HWND or /c)";
            return std::nullopt;
        }
        // "/p:123" gives "123"; "/p123" was refused above.
        window = first.substr(3);
    } else if (arguments.size() > 1) {
        window = arguments[1];
    }
    switch (letter) {
        case 's': command.mode = ScreensaverMode::Show; return command;
        case 'c':
            command.mode = ScreensaverMode::Configure;
            // An unreadable owner becomes 0, none, because the dialog can do without one; the
            // preview below cannot, so there it is an error.
            if (!window.empty()) command.window = parseWindow(window).value_or(0);
            return command;
        case 'p':
            command.mode = ScreensaverMode::Preview;
            if (const auto id = parseWindow(window); id && *id != 0) {
                command.window = *id;
                return command;
            }
            error = "/p needs the preview window's handle, in decimal";
            return std::nullopt;
        default: error = "unknown screensaver argument '" + first + "' (/s, /p HWND or /c)"; return std::nullopt;
    }
}

std::vector<std::string> screensaverRunArguments(const ScreensaverCommand& command,
                                                 const ScreensaverSettings& settings) {
    std::vector<std::string> arguments;
    if (command.mode == ScreensaverMode::Preview) {
        arguments.push_back("--window-id=" + std::to_string(command.window));
    } else {
        arguments.push_back("--root");
    }
    arguments.push_back(settings.paletteSize == 8 ? "--colours=8" : "--colours=16");
    arguments.push_back(settings.square ? "--aspect=square" : "--aspect=4:3");
    // Settings may hold any text, so a count out of range becomes 8, just as any palette size but
    // 8 becomes 16.
    arguments.push_back("--count=" + (isScreensaverCount(settings.count) ? settings.count : std::string("8")));
    return arguments;
}

// The whole text has to be digits: "12" and "007" pass, while "0", "728", "+5" and "2.5" do not,
// though COUNT itself would read the last.
bool isScreensaverCount(const std::string& count) {
    int value = 0;
    const char* end = count.data() + count.size();
    const auto [ptr, ec] = std::from_chars(count.data(), end, value);
    return !count.empty() && ec == std::errc{} && ptr == end && value >= 1 && value <= MAX_COUNT;
}

}  // namespace host
