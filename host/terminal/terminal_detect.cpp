/*
 * Decides how pictures and colours can be shown, from the environment and from what the terminal
 * answers. queryTerminal sends a query and collects bytes until the device attributes answer or
 * the timeout; parseTerminalAnswers sorts them into answers and other input, and chooseGraphics
 * weighs the result against the user's option. Both queries ask for the device attributes last, so
 * that answer marks the end of the replies. Bytes that are no answer are kept in `other`, so keys
 * typed meanwhile can still be used.
 */
#include "host/terminal/terminal_detect.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include <poll.h>
#include <unistd.h>

#include "host/terminal/render/escapes.h"
#include "host/terminal/terminal_session.h"

namespace host {

namespace {

constexpr std::string_view KITTY_ANSWER_START = "\x1b_G";
constexpr std::string_view CSI = "\x1b[";

std::string variable(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable reads as empty; a std::string must not be built from a null pointer.
    return v ? v : "";
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Attributes of a DA1 answer "ESC [ ? a ; b ; ... c": does it list `wanted`?
bool listsAttribute(std::string_view params, std::string_view wanted) {
    std::size_t from = 0;
    // Whole fields are compared, so "4" is found in "62;4;22" but not in "64;22". After the last
    // field `from` is one past the size, which ends the loop.
    while (from <= params.size()) {
        std::size_t to = params.find(';', from);
        if (to == std::string_view::npos) to = params.size();
        if (params.substr(from, to - from) == wanted) return true;
        from = to + 1;
    }
    return false;
}

// "CSI 6 ; height ; width t" or "CSI 4 ; height ; width t" at the start of
// `rest`: its numbers, and `at` moved past it.
bool sizeAnswer(std::string_view rest, int& kind, int& height, int& width, std::size_t& at) {
    if (!startsWith(rest, CSI)) return false;
    int numbers[3] = {};
    std::size_t i = CSI.size();
    for (int n = 0; n < 3; ++n) {
        const std::size_t first = i;
        // Six digits at most keep the number within an int; a seventh fails the separator check
        // below.
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && i - first < 6)
            numbers[n] = numbers[n] * 10 + (rest[i++] - '0');
        if (i == first || i >= rest.size()) return false;
        if (rest[i] != (n < 2 ? ';' : 't')) return false;
        ++i;
    }
    // The outputs and `at` change only once everything has matched, so after a false the caller
    // can try other forms at the same place.
    if (numbers[0] != 4 && numbers[0] != 6) return false;
    kind = numbers[0];
    height = numbers[1];
    width = numbers[2];
    at += i;
    return true;
}

}  // namespace

TerminalEnvironment TerminalEnvironment::fromProcess() {
    TerminalEnvironment env;
    env.term = variable("TERM");
    env.colorTerm = variable("COLORTERM");
    env.tmux = std::getenv("TMUX") != nullptr;
    env.screen = std::getenv("STY") != nullptr;
    env.kittyWindow = std::getenv("KITTY_WINDOW_ID") != nullptr;
    return env;
}

bool insideMultiplexer(const TerminalEnvironment& env) {
    // TERM is checked too, since the multiplexer's own variables may not reach a remote shell
    // while TERM does.
    return env.tmux || env.screen || startsWith(env.term, "screen") || startsWith(env.term, "tmux");
}

bool cannotShowPictures(const TerminalEnvironment& env) { return env.term == "dumb"; }

ColourDepth colourDepthFor(const TerminalEnvironment& env) {
    // COLORTERM comes first: a terminal with full colour often still calls itself xterm-256color
    // in TERM.
    if (env.colorTerm == "truecolor" || env.colorTerm == "24bit") return ColourDepth::TrueColour;
    if (env.term.find("256color") != std::string::npos) return ColourDepth::Colours256;
    return ColourDepth::Colours16;
}

std::string_view terminalQuery() {
    // Static, because the returned view points into it.
    static const std::string query =
        std::string(escape::KITTY_SUPPORT_QUERY) + std::string(escape::DEVICE_ATTRIBUTES_QUERY);
    return query;
}

std::string_view pixelSizeQuery() {
    static const std::string query = std::string(escape::CELL_PIXELS_QUERY) + std::string(escape::WINDOW_PIXELS_QUERY) +
                                     std::string(escape::DEVICE_ATTRIBUTES_QUERY);
    return query;
}

TerminalAnswers parseTerminalAnswers(std::string_view bytes) {
    TerminalAnswers out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        if (startsWith(rest, KITTY_ANSWER_START)) {
            const std::size_t end = rest.find(escape::STRING_END);
            // The rest of the bytes is dropped with it and does not reach `other`.
            if (end == std::string_view::npos) break;  // cut off: not an answer
            const std::string_view body = rest.substr(KITTY_ANSWER_START.size(), end - KITTY_ANSWER_START.size());
            // A reply with another id or an error is still consumed below, so it is not taken for
            // typed keys.
            if (body == "i=" + std::to_string(escape::KITTY_QUERY_ID) + ";OK") out.kittyGraphics = true;
            at += end + escape::STRING_END.size();
            continue;
        }
        // On success sizeAnswer has already moved `at` past the answer.
        if (int kind = 0, height = 0, width = 0; sizeAnswer(rest, kind, height, width, at)) {
            if (kind == 6) {
                out.cellWidth = width;
                out.cellHeight = height;
            } else {
                out.windowWidth = width;
                out.windowHeight = height;
            }
            continue;
        }
        if (startsWith(rest, "\x1b[?")) {
            std::size_t end = 3;
            while (end < rest.size() && ((rest[end] >= '0' && rest[end] <= '9') || rest[end] == ';')) ++end;
            if (end < rest.size() && rest[end] == 'c') {
                out.answered = true;
                // For "ESC [ ? 62;4 c" the list passed on is "62;4". A later answer without the 4
                // does not undo an earlier one.
                out.sixel = out.sixel || listsAttribute(rest.substr(3, end - 3), "4");
                at += end + 1;
                continue;
            }
        }
        // Unknown input moves over one byte at a time and in order, so an arrow key's "ESC [ A"
        // arrives whole in `other` after three rounds.
        out.other += rest[0];
        ++at;
    }
    return out;
}

// Everything received so far is parsed again each time, so an answer split over two reads is
// recognised once its last byte is there.
bool answersComplete(std::string_view bytes) { return parseTerminalAnswers(bytes).answered; }

bool shouldQueryTerminal(TerminalGraphicsOption option, const TerminalEnvironment& env) {
    return option == TerminalGraphicsOption::Auto && !insideMultiplexer(env);
}

TerminalGraphics chooseGraphics(TerminalGraphicsOption option, const TerminalEnvironment& env,
                                const std::optional<TerminalAnswers>& answers, bool sixelBuilt) {
    switch (option) {
        case TerminalGraphicsOption::Kitty: return TerminalGraphics::Kitty;
        // A forced choice skips the answers, but sixel still needs the encoder to be built in and
        // otherwise becomes text.
        case TerminalGraphicsOption::Sixel: return sixelBuilt ? TerminalGraphics::Sixel : TerminalGraphics::Text;
        case TerminalGraphicsOption::Text: return TerminalGraphics::Text;
        case TerminalGraphicsOption::Auto: break;
    }
    if (insideMultiplexer(env) || !answers) return TerminalGraphics::Text;
    // Kitty graphics win when the terminal offers both.
    if (answers->kittyGraphics) return TerminalGraphics::Kitty;
    if (answers->sixel && sixelBuilt) return TerminalGraphics::Sixel;
    // A terminal that said nothing at all may still be kitty behind a slow
    // link; the variables it sets are the only hint left.
    if (!answers->answered && (env.kittyWindow || env.term == "xterm-kitty")) return TerminalGraphics::Kitty;
    return TerminalGraphics::Text;
}

TerminalAnswers queryTerminal(int fd, int timeoutMs, std::string_view query) {
    if (!writeFully(fd, query.data(), query.size(), timeoutMs)) return {};
    std::string got;
    // One deadline covers all the reads, so bytes trickling in cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!answersComplete(got)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    // After a timeout or a failed read, what did arrive still counts, typed keys included.
    return parseTerminalAnswers(got);
}

}  // namespace host
