#pragma once
// The command line Windows starts a screensaver with, and the program's own
// command line for it. Plain text in and out: the Windows build's
// crawlers.scr uses it, every build tests it.
//
//   /s          full screen on every monitor until a key or the mouse moves
//   /p HWND     draw in the settings dialog's preview window (also /p:HWND)
//   /c[:HWND]   the settings dialog (its owner window, if given)
//   (nothing)   the same as /c
// Letters in either case, after '/' or '-'.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

enum class ScreensaverMode { Show, Preview, Configure };

struct ScreensaverCommand {
    ScreensaverMode mode = ScreensaverMode::Configure;
    std::uintptr_t window = 0;  // /p's window, /c's owner (0: none)
};

// What the screensaver keeps between runs (Windows: under
// HKEY_CURRENT_USER\Software\crawlers\Screensaver).
struct ScreensaverSettings {
    std::string count = "8";  // as COUNT takes it
    int paletteSize = 16;     // 16 or 8 (--colours)
    bool square = false;      // square pixels instead of 4:3
};

// The command, or nothing with the reason in `error`.
std::optional<ScreensaverCommand> parseScreensaverCommand(const std::vector<std::string>& arguments,
                                                          std::string& error);

// The program's arguments for /s or /p with these settings.
std::vector<std::string> screensaverRunArguments(const ScreensaverCommand& command,
                                                 const ScreensaverSettings& settings);

// A count the settings can keep: a whole number of crawlers the program
// takes (1 to 727).
bool isScreensaverCount(const std::string& count);

}  // namespace host
