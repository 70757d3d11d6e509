#include "host/cli/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace host {
namespace {

bool parseInt(const std::string& text, long lo, long hi, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool digitsOnly(const std::string& s) {
    if (s.empty()) return false;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
    }
    return true;
}

}  // namespace

std::optional<std::int64_t> parseClock(const std::string& text) {
    // HH:MM[:SS[.CC]]
    std::string parts[3];
    std::string hundredths;
    int field = 0;
    bool inFraction = false;
    for (char ch : text) {
        if (ch == ':' && !inFraction) {
            if (++field > 2) return std::nullopt;
        } else if (ch == '.' && field == 2 && !inFraction) {
            inFraction = true;
        } else if (inFraction) {
            hundredths += ch;
        } else {
            parts[field] += ch;
        }
    }
    if (field < 1) return std::nullopt;
    long h = 0, m = 0, s = 0, c = 0;
    if (!digitsOnly(parts[0]) || parts[0].size() > 2 || !parseInt(parts[0], 0, 23, h)) return std::nullopt;
    if (!digitsOnly(parts[1]) || parts[1].size() != 2 || !parseInt(parts[1], 0, 59, m)) return std::nullopt;
    if (field == 2 && (!digitsOnly(parts[2]) || parts[2].size() != 2 || !parseInt(parts[2], 0, 59, s))) {
        return std::nullopt;
    }
    if (inFraction) {
        if (!digitsOnly(hundredths) || hundredths.size() > 2) return std::nullopt;
        c = std::strtol(hundredths.c_str(), nullptr, 10);
        if (hundredths.size() == 1) c *= 10;
    }
    const std::int64_t cs = ((h * 60 + m) * 60 + s) * 100 + c;
    return cs * 10'000'000LL;
}

ParseResult parseOptions(const std::vector<std::string>& arguments) {
    ParseResult result;
    Options& o = result.options;
    auto fail = [&](const std::string& message) {
        result.error = message;
        return result;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            o.tail.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const bool hasValue = eq != std::string::npos;
        std::string value = hasValue ? arg.substr(eq + 1) : std::string();

        auto isFlag = [&](const char* n) { return name == n; };
        if (isFlag("help") || isFlag("version") || isFlag("fullscreen")) {
            if (hasValue) return fail("option '--" + name + "' takes no value");
            if (name == "help") o.help = true;
            if (name == "version") o.version = true;
            if (name == "fullscreen") o.fullscreen = true;
            continue;
        }
        static const char* const WITH_VALUE[] = {"display", "speed",  "clock", "keys",    "trace",
                                                 "screenshot", "aspect", "scale", "colours", "colors",
                                                 "terminal-graphics"};
        bool known = false;
        for (const char* n : WITH_VALUE) known = known || name == n;
        if (!known) return fail("unknown option '--" + name + "'");
        if (!hasValue) {
            if (i + 1 >= arguments.size()) return fail("option '--" + name + "' needs a value");
            value = arguments[++i];
        }
        const std::string bad = "invalid value '" + value + "' for '--" + name + "'";

        if (name == "display") {
            if (value == "window") o.display = DisplayKind::Window;
            else if (value == "terminal") o.display = DisplayKind::Terminal;
            else if (value == "headless") o.display = DisplayKind::Headless;
            else return fail(bad + " (window, terminal or headless)");
        } else if (name == "speed") {
            if (value == "normal") {
                o.speed = SpeedMode::Normal;
            } else if (value == "max") {
                o.speed = SpeedMode::Max;
            } else {
                char* end = nullptr;
                const double f = std::strtod(value.c_str(), &end);
                if (value.empty() || *end != '\0' || !std::isfinite(f) || f <= 0.0 || f > 1000.0) {
                    return fail(bad + " (normal, max or a factor such as 2 or 0.5)");
                }
                o.speed = SpeedMode::Factor;
                o.speedFactor = f;
            }
        } else if (name == "clock") {
            o.clockOfDayNs = parseClock(value);
            if (!o.clockOfDayNs) return fail(bad + " (HH:MM:SS.CC, e.g. 12:34:56.50)");
        } else if (name == "keys") {
            o.keys = value;
        } else if (name == "trace") {
            if (value.empty()) return fail(bad + " (a file name)");
            o.tracePath = value;
        } else if (name == "screenshot") {
            if (value.empty()) return fail(bad + " (a file name)");
            o.screenshotPath = value;
        } else if (name == "aspect") {
            if (value == "4:3") o.aspect = Aspect::FourThree;
            else if (value == "square") o.aspect = Aspect::Square;
            else return fail(bad + " (4:3 or square)");
        } else if (name == "scale") {
            long v = 0;
            if (!parseInt(value, 1, 16, v)) return fail(bad + " (a whole number from 1 to 16)");
            o.scale = static_cast<int>(v);
        } else if (name == "colours" || name == "colors") {
            if (value == "16") o.colours = 16;
            else if (value == "8") o.colours = 8;
            else return fail(bad + " (16 or 8)");
        } else if (name == "terminal-graphics") {
            if (value == "auto") o.terminalGraphics = TerminalGraphics::Auto;
            else if (value == "kitty") o.terminalGraphics = TerminalGraphics::Kitty;
            else if (value == "sixel") o.terminalGraphics = TerminalGraphics::Sixel;
            else if (value == "text") o.terminalGraphics = TerminalGraphics::Text;
            else return fail(bad + " (auto, kitty, sixel or text)");
        }
    }
    return result;
}


}  // namespace host
