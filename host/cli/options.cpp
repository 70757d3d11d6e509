/*
 * Turns the argument list into an Options value or an error message, driven by one table that
 * pairs each option's text with the function that stores its value. parseOptions walks the
 * arguments, looks each option up and calls its apply function; words that are no option collect
 * in the tail, where a --count value also ends up. Checks that need more than one option, such as
 * two outputs naming one file, wait until all arguments are read. resolveScreensaverWindow works
 * on options already parsed, since it weighs the display and window they ask for against the
 * environment. Failures travel as text: an empty string means good.
 */
#include "host/cli/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "host/io/output_file.h"
#include "host/io/quoted.h"
#include "host/record/frame_encoder.h"

namespace host {
namespace {

// Reads the whole of `text` as a decimal number from lo to hi, and writes `out` only on success.
// strtol skips leading blanks and takes a sign, so "+7" passes here; parseClock, which wants bare
// digits, asks digitsOnly first.
bool parseInt(const std::string& text, long lo, long hi, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and leaves it alone on success, so an old value
    // would look like a failure.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The empty string has no digits and fails, which is how parseClock catches a missing part as in
// "12:" or "12:34:56.".
bool digitsOnly(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace

// Splits the text first and judges the parts afterwards. A character in the wrong place is simply
// kept in its part, where digitsOnly then refuses it: the point in "12:34.5" lands in the minutes,
// and a colon after the point lands in the hundredths.
std::optional<std::int64_t> parseClock(const std::string& text) {
    // HH:MM[:SS[.CC]]
    std::string parts[3];
    std::string hundredths;
    int field = 0;
    bool inFraction = false;
    for (char ch : text) {
        if (ch == ':' && !inFraction) {
            // A third colon has to stop here, before `field` could index past the three parts.
            if (++field > 2) return std::nullopt;
        } else if (ch == '.' && field == 2 && !inFraction) {
            inFraction = true;
        } else if (inFraction) {
            hundredths += ch;
        } else {
            parts[field] += ch;
        }
    }
    // Hours and minutes are required; seconds may be left out and then count as 0.
    if (field < 1) return std::nullopt;
    long h = 0, m = 0, s = 0, c = 0;
    // The hour may have one digit, so "9:05" is good, while minutes and seconds need exactly two.
    if (!digitsOnly(parts[0]) || parts[0].size() > 2 || !parseInt(parts[0], 0, 23, h)) return std::nullopt;
    if (!digitsOnly(parts[1]) || parts[1].size() != 2 || !parseInt(parts[1], 0, 59, m)) return std::nullopt;
    if (field == 2 && (!digitsOnly(parts[2]) || parts[2].size() != 2 || !parseInt(parts[2], 0, 59, s))) {
        return std::nullopt;
    }
    if (inFraction) {
        if (!digitsOnly(hundredths) || hundredths.size() > 2) return std::nullopt;
        c = std::strtol(hundredths.c_str(), nullptr, 10);
        // A single digit is tenths: ".5" is 50 hundredths, the same as ".50".
        if (hundredths.size() == 1) c *= 10;
    }
    // 12:34:56.50 gives 45296 seconds, so 4529650 hundredths. The largest value, 8639999, fits
    // even a 32-bit long; only the step to nanoseconds needs 64 bits.
    const std::int64_t cs = ((h * 60 + m) * 60 + s) * 100 + c;
    return cs * 10'000'000LL;
}

// Takes ids from 1 to 0xFFFFFFFF. Every character is checked before the conversion because
// strtoull would also accept blanks and a sign.
std::optional<std::uint32_t> parseWindowId(const std::string& text) {
    // A bare "0x" is too short to count as hex, so it is read as decimal and fails on the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Ten digits hold the largest 32-bit number, 4294967295, and even ten hex digits fit 64 bits,
    // so strtoull cannot overflow. Leading zeros count towards the ten.
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    for (const char ch : digits) {
        const bool ok = hex ? std::isxdigit(static_cast<unsigned char>(ch)) != 0 : ch >= '0' && ch <= '9';
        if (!ok) return std::nullopt;
    }
    const unsigned long long id = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (id == 0 || id > 0xFFFF'FFFFULL) return std::nullopt;
    return static_cast<std::uint32_t>(id);
}

// Call this after parseOptions. It settles `display` and may fill `windowId`; a screensaver always
// ends up with the window display, so DisplayKind::Auto does not survive for one.
std::string resolveScreensaverWindow(Options& o, const char* xscreensaverWindow) {
    const bool otherDisplay = o.display == DisplayKind::Terminal || o.display == DisplayKind::Headless;
    if (isScreensaver(o)) {
        if (otherDisplay)
            return "--root and --window-id draw in a window; they do not go with --display=" +
                   std::string(o.display == DisplayKind::Terminal ? "terminal" : "headless");
        o.display = DisplayKind::Window;
    }
    // An id from --window-id wins over the variable, and an empty variable counts as not set. With
    // --root the id is stored while `root` stays true, so code that reads the options has to look
    // at `windowId` as well.
    const bool fromEnvironment = xscreensaverWindow && *xscreensaverWindow && !o.windowId && !otherDisplay;
    if (!fromEnvironment) return {};
    const std::optional<std::uint32_t> id = parseWindowId(xscreensaverWindow);
    if (!id) return "XSCREENSAVER_WINDOW=" + quoteForMessage(xscreensaverWindow) + " is not a window id";
    o.windowId = id;
    o.display = DisplayKind::Window;
    return {};
}

namespace {

// Reads one value into the options; an empty answer means good, else the
// accepted values, for the message.
using ApplyValue = std::string (*)(Options& o, const std::string& value);

// Auto has no word of its own: it is what stays when --display is not given.
std::string applyDisplay(Options& o, const std::string& v) {
    if (v == "window") o.display = DisplayKind::Window;
    else if (v == "terminal") o.display = DisplayKind::Terminal;
    else if (v == "headless") o.display = DisplayKind::Headless;
    else return "window, terminal or headless";
    return {};
}

// The two words are tried first, then a number. `speedFactor` is written only together with
// SpeedMode::Factor, so it has a meaning only in that mode.
std::string applySpeed(Options& o, const std::string& v) {
    if (v == "normal") {
        o.speed = SpeedMode::Normal;
        return {};
    }
    if (v == "max") {
        o.speed = SpeedMode::Max;
        return {};
    }
    char* end = nullptr;
    // strtod also reads "nan" and "inf". The range test is written as a negated "inside the range"
    // because every comparison with NaN is false, so NaN is refused along with the numbers out of
    // range.
    const double f = std::strtod(v.c_str(), &end);
    // Slower or faster than this is no pace at all (and a factor near zero
    // would make every wait endless).
    if (v.empty() || *end != '\0' || !(f >= MIN_SPEED_FACTOR && f <= MAX_SPEED_FACTOR)) {
        return "normal, max or a factor from 0.001 to 1000, such as 2 or 0.5";
    }
    o.speed = SpeedMode::Factor;
    o.speedFactor = f;
    return {};
}

// A failed parse leaves the field empty, and that emptiness is itself the test for the error.
std::string applyClock(Options& o, const std::string& v) {
    o.clockOfDayNs = parseClock(v);
    return o.clockOfDayNs ? std::string() : "HH:MM:SS.CC, e.g. 12:34:56.50";
}

// Accepts any text, so a mistake in the script does not show up as an error of parseOptions.
std::string applyKeys(Options& o, const std::string& v) {
    o.keys = v;  // the key script checks it
    return {};
}

// Empty paths mean "no such output" in Options, so "--trace=" has to be an error and not a silent
// way to switch the output off.
std::string applyFileName(std::string& field, const std::string& v) {
    if (v.empty()) return "a file name";
    field = v;
    return {};
}
std::string applyTrace(Options& o, const std::string& v) { return applyFileName(o.tracePath, v); }
std::string applyScreenshot(Options& o, const std::string& v) { return applyFileName(o.screenshotPath, v); }

// The extension picks the format, so a name without a known one is refused while the command line
// is read, before anything is recorded.
std::string applyRecord(Options& o, const std::string& v) {
    if (!recordFormatForPath(v)) return "a file name ending in " + recordFormatList();
    o.recordPath = v;
    return {};
}

// The range starts at 1, so the 0 that means "the format's own scale" cannot be typed, only left
// as the default. --record-fps and --scale keep their 0 in the same way.
std::string applyRecordScale(Options& o, const std::string& v) {
    long n = 0;
    if (!parseInt(v, 1, RECORD_MAX_SCALE, n)) return "a whole number from 1 to " + std::to_string(RECORD_MAX_SCALE);
    o.recordScale = static_cast<int>(n);
    return {};
}

std::string applyRecordFps(Options& o, const std::string& v) {
    long n = 0;
    if (!parseInt(v, 1, RECORD_MAX_FPS, n)) return "a whole number from 1 to " + std::to_string(RECORD_MAX_FPS);
    o.recordFps = static_cast<int>(n);
    return {};
}

std::string applyAspect(Options& o, const std::string& v) {
    if (v == "4:3") o.aspect = Aspect::FourThree;
    else if (v == "square") o.aspect = Aspect::Square;
    else return "4:3 or square";
    return {};
}

std::string applyScaling(Options& o, const std::string& v) {
    if (v == "sharp") o.scaling = Scaling::Sharp;
    else if (v == "integer") o.scaling = Scaling::Integer;
    else if (v == "nearest") o.scaling = Scaling::Nearest;
    else return "sharp, integer or nearest";
    return {};
}

std::string applyScale(Options& o, const std::string& v) {
    long n = 0;
    if (!parseInt(v, 1, 16, n)) return "a whole number from 1 to 16";
    o.scale = static_cast<int>(n);
    return {};
}

// Compares text, not numbers, so "08" or "+8" is refused.
std::string applyColours(Options& o, const std::string& v) {
    if (v == "16") o.paletteSize = 16;
    else if (v == "8") o.paletteSize = 8;
    else return "16 or 8";
    return {};
}

std::string applyTerminalGraphics(Options& o, const std::string& v) {
    if (v == "auto") o.terminalGraphics = TerminalGraphicsOption::Auto;
    else if (v == "kitty") o.terminalGraphics = TerminalGraphicsOption::Kitty;
    else if (v == "sixel") o.terminalGraphics = TerminalGraphicsOption::Sixel;
    else if (v == "text") o.terminalGraphics = TerminalGraphicsOption::Text;
    else return "auto, kitty, sixel or text";
    return {};
}

// As with --clock, the empty optional doubles as the error sign. A stored id also makes
// isScreensaver true, even without --root.
std::string applyWindowId(Options& o, const std::string& v) {
    o.windowId = parseWindowId(v);
    return o.windowId ? std::string() : "a window id, decimal or 0x hex";
}

// Only emptiness is checked. The text is kept as typed, so "2.5" or "&H10" passes here and is read
// by the same rules as COUNT.
std::string applyCount(Options& o, const std::string& v) {
    if (v.empty()) return "a number of crawlers";
    o.count = v;  // read by the program as it reads COUNT
    return {};
}

// A flag: no value, the option's field set.
template <bool Options::*field>
std::string applyFlag(Options& o, const std::string&) {
    // The field is a template argument, so each flag gets a function of its own with the plain
    // ApplyValue signature and the table can hold it as an ordinary pointer.
    o.*field = true;
    return {};
}

// A new option needs both halves in one row. An empty `valueName` makes the parser treat the row
// as a flag, and `alias` keeps it out of the --help list but not out of parsing.
struct OptionEntry {
    OptionInfo info;
    ApplyValue apply;
};

// Every option, once: parsing, --help, the README's option table and the
// man page's OPTIONS (tools/make_docs.cpp) read this table. A flag has no
// value name. The help is what --help and the README say; the details are
// what the man page says after it.
const OptionEntry OPTION_TABLE[] = {
    {{"display", "window|terminal|headless",
      "where to show the picture (default: a window when a display is available, else the terminal standard "
      "output is on)"},
     applyDisplay},
    {{"speed", "normal|max|FACTOR",
      "normal keeps the original machine's pace (about 20 ms a frame for 8 crawlers), max runs as fast as "
      "possible, a FACTOR from 0.001 to 1000 (such as 2 or 0.5) multiplies the normal speed"},
     applySpeed},
    {{"clock", "HH:MM:SS.CC", "the time of day the run starts at (seed and time limit follow it)",
      "Headless runs use an emulated clock that starts here. The time limit's clock wraps at midnight, as on "
      "the original, so a run started in the last three minutes before midnight is ended only by a key (a "
      "headless one ends once past midnight)."},
     applyClock},
    {{"keys", "SPEC",
      "scripted key presses, a comma-separated list of AT:KEY; AT is a frame number or @SECONDS of emulated "
      "time, KEY a character or ESC, RETURN, SPACE, TAB, BS, STOP, HELP, HOME, INS, DEL, ROLLUP, ROLLDOWN, UP, "
      "DOWN, LEFT, RIGHT, F1..F10, COPY, XFER, NFER, CAPS, KANA, GRPH, CTRL, SHIFT, optionally after CTRL+, "
      "SHIFT+, GRPH+ (e.g. --keys=100:STOP,20:CTRL+S)",
      "A key at a frame is pressed just before that frame's first statement; seconds count from the start of "
      "the animation. With --repeat, frames and seconds count on from the first run."},
     applyKeys},
    {{"trace", "FILE", "write placement, colours and every crawler step to FILE as comma-separated lines",
      "A line place,C,X,Y for each start position, colour,C,K for each crawler's colour and "
      "FRAME,C,SLOT,X,Y,R,HEADING after every crawler step; the last line, # ended: ..., says how the run ended "
      "and after which frame."},
     applyTrace},
    {{"screenshot", "FILE", "write the picture after the last frame as a 640 x 400 PNG"}, applyScreenshot},
    {{"record", "FILE",
      "record the run as an animation in the format FILE's extension names: .gif, .webm (VP9, lossless), "
      ".mp4 (H.264) or .webp (lossless); every frame lasts as long as the program showed it, also headless",
      "GIF keeps the exact colours; MP4 is yuv420p and not exact. A pause is a held picture. WebM and MP4 carry "
      "the aspect ratio --aspect asks for. A headless recording shows its progress on an interactive standard "
      "error."},
     applyRecord},
    {{"record-scale", "N",
      "write the recording N times 640 x 400 (1 to 4; default 2 for .mp4, whose colours need it, else 1); GIF "
      "and WebP, which carry no aspect ratio, stretch the rows for --aspect=4:3 (640 x 480 at 1)",
      "Pixels are scaled nearest neighbour; GIF and WebP rows 1.2 times, every row kept."},
     applyRecordScale},
    {{"record-fps", "N",
      "record at most N frames a second (1 to 100; default: every frame, about 51 a second for 8 crawlers): a "
      "smaller, faster file whose frames still last the run's time",
      "A frame shorter than 1/N second gives its place to the one after it, and the file ends on the run's "
      "last picture. GIF delays are whole centiseconds: N = 30 gives frames of 4 cs."},
     applyRecordFps},
    {{"aspect", "4:3|square",
      "4:3 shows the pixels 1.2 times as tall as wide, as on the original monitor (default); square does not"},
     applyAspect},
    {{"scaling", "sharp|integer|nearest",
      "how the window, full screen, the screensaver and the page scale the picture to a size that is no whole "
      "multiple of it: sharp (default) gives each screen pixel the colour of the picture pixel it shows and mixes "
      "only those across an edge, so every pixel looks the same size; integer the largest whole multiples that "
      "fit, with black borders; nearest stretches by nearest neighbour (pixels of uneven size)",
      "Integer keeps the shape --aspect asks for as closely as whole numbers allow (at 1920 x 1080, 2 x 2: "
      "1280 x 800)."},
     applyScaling},
    {{"scale", "N", "the window's first size, N times 640 pixels wide (1 to 16, at most what the screen shows)"},
     applyScale},
    {{"fullscreen", "", "start in full screen (Alt+Enter or F11 toggles)"}, applyFlag<&Options::fullscreen>},
    {{"colours", "16|8", "16 colours, or the 8-colour display (also --colors)"}, applyColours},
    {{"colors", "16|8", "", "", true}, applyColours},
    {{"terminal-graphics", "auto|kitty|sixel|text", "how the terminal shows the picture (default: ask the terminal)",
      "Sixel is scaled nearest neighbour to the window's pixels, in the shape --aspect gives, and follows the "
      "window's size."},
     applyTerminalGraphics},
    {{"count", "N", "the number of crawlers, as COUNT gives it (for settings files)",
      "Giving both --count and COUNT is an error."},
     applyCount},
    {{"repeat", "", "when the time limit ends a run, start a new one with a fresh seed; a key or STOP ends them all",
      "The new run starts at once, on a cleared screen with a new state and a seed from the clock as it is "
      "then, in every display. A headless trace writes a line # run N at HH:MM:SS.CC before each new run's "
      "lines, and that run is the one --clock=HH:MM:SS.CC gives on its own."},
     applyFlag<&Options::repeat>},
    {{"root", "",
      "be a screensaver on the root window, or on xscreensaver's window when XSCREENSAVER_WINDOW names one: "
      "no keys, a new run every three minutes until SIGTERM",
      "See SCREENSAVER."},
     applyFlag<&Options::root>},
    {{"window-id", "ID",
      "be a screensaver in the existing X window ID (decimal or 0x hex); without --root and --window-id, "
      "XSCREENSAVER_WINDOW means the same"},
     applyWindowId},
    {{"help", "", "show a summary of the options and exit", {}, false, 'h'}, applyFlag<&Options::help>},
    {{"version", "", "show the version and exit", {}, false, 'V'}, applyFlag<&Options::version>},
};

}  // namespace

// Copies the descriptions without their apply functions, aliases included, so a caller that lists
// options has to skip those itself. The views point at string literals and outlive the vector.
std::vector<OptionInfo> optionTable() {
    std::vector<OptionInfo> infos;
    for (const OptionEntry& e : OPTION_TABLE) infos.push_back(e.info);
    return infos;
}

namespace {

// Two outputs renamed into one place would overwrite each other: the same
// name, or one written another way ('.', '..', a linked folder, whose '..'
// is the folder the link leads to). A link at the target itself is
// replaced, not followed, so it is a name of its own.
std::string outputClash(const Options& o) {
    // Pointers into `o`, so nothing is copied; each stays paired with the option name the message
    // needs.
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--trace", &o.tracePath}, {"--screenshot", &o.screenshotPath}, {"--record", &o.recordPath}};
    // Starting `j` after `i` tests each pair once: trace with screenshot, trace with record,
    // screenshot with record. An output that was not asked for has an empty name and clashes with
    // nothing.
    for (std::size_t i = 0; i < std::size(outputs); ++i) {
        for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
            const std::string& a = *outputs[i].second;
            const std::string& b = *outputs[j].second;
            if (!a.empty() && !b.empty() && sameOutputPlace(a, b)) {
                return std::string(outputs[i].first) + " and " + outputs[j].first + " name the same file " +
                       quoteForMessage(a);
            }
        }
    }
    return {};
}

}  // namespace

// Reads left to right and stops at the first error. When an option is repeated, the later value
// replaces the earlier one.
ParseResult parseOptions(const std::vector<std::string>& arguments) {
    ParseResult result;
    Options& o = result.options;
    // Hands back the result as filled so far, so on an error the options hold only what came
    // before it; `error` has to be looked at first.
    auto fail = [&](const std::string& message) {
        result.error = message;
        return result;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // -h and -V; any other word with one hyphen is the count ("-1").
        if (!optionsEnded && arg.size() == 2 && arg[0] == '-') {
            // The word "--" also has two characters and gets this far, but no row has '-' as its
            // short name, so it falls through to the tests below.
            const OptionEntry* shortEntry = nullptr;
            for (const OptionEntry& e : OPTION_TABLE) {
                if (e.info.shortName == arg[1]) shortEntry = &e;
            }
            if (shortEntry) {
                // Only flags have short names, so there is no value to pass and no answer to look
                // at. A short option that took a value would need more than this.
                shortEntry->apply(o, {});
                continue;
            }
        }
        // An empty argument, a lone "-" and words such as "-1" or "12" go to the tail in the order
        // given.
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            o.tail.push_back(arg);
            continue;
        }
        if (arg == "--") {
            // The first "--" is swallowed; a second one is an ordinary word by then and goes to
            // the tail.
            optionsEnded = true;
            continue;
        }
        // Splits at the first '=', so a value may hold more of them. For "--speed=2" the sign is
        // at 7 and the name is the 5 characters from 2 on.
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const bool hasValue = eq != std::string::npos;
        std::string value = hasValue ? arg.substr(eq + 1) : std::string();

        const OptionEntry* entry = nullptr;
        for (const OptionEntry& e : OPTION_TABLE) {
            // Names have to match in full: a shortened "--full" is unknown.
            if (e.info.name == name) entry = &e;
        }
        if (!entry) return fail("unknown option " + quoteForMessage("--" + name));
        if (entry->info.valueName.empty()) {
            // Even "--help=" with nothing after the sign is refused, since the sign alone makes it
            // a value.
            if (hasValue) return fail("option '--" + name + "' takes no value");
        } else if (!hasValue) {
            if (i + 1 >= arguments.size()) return fail("option '--" + name + "' needs a value");
            // Takes the next argument whatever it looks like, so "--count -1" gives the value "-1"
            // and "--trace --repeat" a file named "--repeat". Moving `i` on keeps the word from
            // being read twice.
            value = arguments[++i];
        }
        if (const std::string accepted = entry->apply(o, value); !accepted.empty()) {
            // The pieces are stored beside the finished message so that a caller can word its own.
            // They stay empty for all other errors.
            result.badOption = name;
            result.accepted = accepted;
            // NOLINTNEXTLINE(performance-inefficient-string-concatenation): once, on the way out
            return fail("invalid value " + quoteForMessage(value) + " for '--" + name + "' (" + accepted + ")");
        }
    }
    // Has to wait for the end of the loop, because the outputs may be named in any order and a
    // later option can still replace one.
    if (std::string clash = outputClash(o); !clash.empty()) return fail(clash);
    if (o.count) {
        if (!o.tail.empty()) return fail("the count is given twice, as COUNT and as --count");
        // From here on the count is in the tail, whichever way it was given, so "--count=5" and
        // "5" leave the same tail.
        o.tail.push_back(*o.count);
    }
    return result;
}

}  // namespace host
