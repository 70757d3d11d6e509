#include "host/terminal/terminal_detect.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include <poll.h>
#include <unistd.h>

namespace host {

namespace {

// The graphics query (a 1 x 1 image, never kept), then DA1.
constexpr std::string_view QUERY = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";

std::string variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Attributes of a DA1 answer "ESC [ ? a ; b ; ... c": does it list `wanted`?
bool listsAttribute(std::string_view params, std::string_view wanted) {
    std::size_t from = 0;
    while (from <= params.size()) {
        std::size_t to = params.find(';', from);
        if (to == std::string_view::npos) to = params.size();
        if (params.substr(from, to - from) == wanted) return true;
        from = to + 1;
    }
    return false;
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
    return env.tmux || env.screen || startsWith(env.term, "screen") || startsWith(env.term, "tmux");
}

ColourDepth colourDepthFor(const TerminalEnvironment& env) {
    if (env.colorTerm == "truecolor" || env.colorTerm == "24bit") return ColourDepth::TrueColour;
    if (env.term.find("256color") != std::string::npos) return ColourDepth::Colours256;
    return ColourDepth::Colours16;
}

std::string_view terminalQuery() { return QUERY; }

TerminalAnswers parseTerminalAnswers(std::string_view bytes) {
    TerminalAnswers out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        if (startsWith(rest, "\x1b_G")) {
            const std::size_t end = rest.find("\x1b\\");
            if (end == std::string_view::npos) break;  // cut off: not an answer
            const std::string_view body = rest.substr(3, end - 3);
            if (startsWith(body, "i=31;") && body.substr(5) == "OK") out.kittyGraphics = true;
            at += end + 2;
            continue;
        }
        if (startsWith(rest, "\x1b[?")) {
            std::size_t end = 3;
            while (end < rest.size() && ((rest[end] >= '0' && rest[end] <= '9') || rest[end] == ';')) ++end;
            if (end < rest.size() && rest[end] == 'c') {
                out.answered = true;
                out.sixel = out.sixel || listsAttribute(rest.substr(3, end - 3), "4");
                at += end + 1;
                continue;
            }
        }
        out.other += rest[0];
        ++at;
    }
    return out;
}

bool answersComplete(std::string_view bytes) { return parseTerminalAnswers(bytes).answered; }

bool shouldQueryTerminal(TerminalGraphics option, const TerminalEnvironment& env) {
    return option == TerminalGraphics::Auto && !insideMultiplexer(env);
}

TerminalPicture choosePicture(TerminalGraphics option, const TerminalEnvironment& env,
                              const std::optional<TerminalAnswers>& answers, bool sixelBuilt) {
    switch (option) {
        case TerminalGraphics::Kitty: return TerminalPicture::Kitty;
        case TerminalGraphics::Sixel: return sixelBuilt ? TerminalPicture::Sixel : TerminalPicture::Text;
        case TerminalGraphics::Text: return TerminalPicture::Text;
        case TerminalGraphics::Auto: break;
    }
    if (insideMultiplexer(env) || !answers) return TerminalPicture::Text;
    if (answers->kittyGraphics) return TerminalPicture::Kitty;
    if (answers->sixel && sixelBuilt) return TerminalPicture::Sixel;
    // A terminal that said nothing at all may still be kitty behind a slow
    // link; the variables it sets are the only hint left.
    if (!answers->answered && (env.kittyWindow || env.term == "xterm-kitty")) return TerminalPicture::Kitty;
    return TerminalPicture::Text;
}

TerminalAnswers queryTerminal(int fd, int timeoutMs) {
    const std::string_view query = terminalQuery();
    std::size_t written = 0;
    while (written < query.size()) {
        const ssize_t n = ::write(fd, query.data() + written, query.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return {};
        } else {
            return {};
        }
    }
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!answersComplete(got)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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
    return parseTerminalAnswers(got);
}

}  // namespace host
