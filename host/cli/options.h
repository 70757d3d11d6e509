#pragma once
// The command line: GNU-style long options anywhere, `--` ends them, every
// other argument belongs to the program's command tail.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/picture/aspect.h"

namespace host {

enum class DisplayKind { Auto, Window, Terminal, Headless };
enum class SpeedMode { Normal, Max, Factor };
// --terminal-graphics: one of the terminal graphics, or auto (ask the terminal).
enum class TerminalGraphicsOption { Auto, Kitty, Sixel, Text };

// --speed=FACTOR, as far as it goes either way.
inline constexpr double MIN_SPEED_FACTOR = 0.001;
inline constexpr double MAX_SPEED_FACTOR = 1000.0;

struct Options {
    DisplayKind display = DisplayKind::Auto;
    SpeedMode speed = SpeedMode::Normal;
    double speedFactor = 1.0;
    std::optional<std::int64_t> clockOfDayNs;  // --clock, nanoseconds since midnight
    std::string keys;                          // --keys, checked by the key script
    std::string tracePath;
    std::string screenshotPath;
    std::string recordPath;  // --record, its extension checked
    int recordScale = 0;     // 0: the format's own (defaultRecordScale)
    int recordFps = 0;       // 0: every frame
    Aspect aspect = Aspect::FourThree;
    Scaling scaling = Scaling::Sharp;
    int scale = 0;  // 0: pick from the screen size
    bool fullscreen = false;
    int paletteSize = 16;  // --colours
    TerminalGraphicsOption terminalGraphics = TerminalGraphicsOption::Auto;
    // The screensaver: --root draws on the root window (or xscreensaver's,
    // see resolveScreensaverWindow), --window-id into a window that exists.
    bool root = false;
    std::optional<std::uint32_t> windowId;
    bool repeat = false;               // --repeat: a run the time limit ended starts again
    std::optional<std::string> count;  // --count, the same as COUNT
    bool help = false;
    bool version = false;
    std::vector<std::string> tail;  // the arguments that are not options
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is good
    // For a value the option does not take: the option (without "--") and
    // the values it takes, for a caller that names options its own way.
    std::string badOption;
    std::string accepted;
};

// One option as --help and the documents show it.
struct OptionInfo {
    std::string_view name;          // without the leading "--"
    std::string_view valueName;     // empty for a flag
    std::string_view help;          // one paragraph, lower case, no full stop; empty for an alias
    std::string_view details = {};  // sentences only the man page adds after the help
    bool alias = false;             // another spelling of the option before it
    char shortName = 0;             // -h for --help; 0 for none
};

// Every option the command line takes, in --help order.
std::vector<OptionInfo> optionTable();

ParseResult parseOptions(const std::vector<std::string>& arguments);

// Drawing into a window the program did not make: it takes no keys and runs
// again and again.
inline bool isScreensaver(const Options& o) { return o.root || o.windowId.has_value(); }

// A window id as X and xscreensaver write it: decimal, or hex after 0x.
std::optional<std::uint32_t> parseWindowId(const std::string& text);

// xscreensaver starts its programs with XSCREENSAVER_WINDOW (null when not
// set) naming the window to draw in, and `--root`, which then means that
// window. With neither --root nor --window-id the variable alone means
// --window-id, unless another display was asked for. Empty when good, else
// the error.
std::string resolveScreensaverWindow(Options& o, const char* xscreensaverWindow);

// "HH:MM:SS.CC" (seconds and hundredths optional) to nanoseconds since midnight.
std::optional<std::int64_t> parseClock(const std::string& text);

}  // namespace host
