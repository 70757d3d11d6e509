#include "host/terminal/terminal_session.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "host/io/termination_signals.h"
#include "host/terminal/render/escapes.h"

namespace host {

namespace {

constexpr std::string_view LEAVE_SEQUENCE[] = {escape::ATTRIBUTES_RESET, escape::CURSOR_SHOW,
                                               escape::ALTERNATE_SCREEN_OFF};
constexpr std::string_view ENTER_SEQUENCE[] = {escape::ALTERNATE_SCREEN_ON, escape::CURSOR_HIDE,
                                               escape::ATTRIBUTES_RESET,    escape::BACKGROUND_BLACK,
                                               escape::CLEAR_SCREEN,        escape::CURSOR_HOME};

// xterm (it says so in XTERM_VERSION) sends Alt with a key as an eight-bit
// byte unless asked otherwise; others log the mode as an error (kitty), and
// tmux and screen send ESC before the key themselves.
bool asksForAltAsEscape() {
    return std::getenv("XTERM_VERSION") != nullptr && std::getenv("TMUX") == nullptr && std::getenv("STY") == nullptr;
}

// The signal path's copy of what restore() needs.
volatile std::sig_atomic_t signalFd = -1;
volatile std::sig_atomic_t signalFullScreen = 0;
volatile std::sig_atomic_t signalAltAsEscape = 0;
volatile std::sig_atomic_t signalCutOff = 0;  // 0, 1 cut off, 2 cut off in a synchronised update
termios signalSaved{};

// Async-signal-safe: writes `bytes`, giving up on a terminal that takes
// nothing for about half a second.
void writeFromSignal(int fd, std::string_view bytes) {
    std::size_t done = 0;
    for (int tries = 0; done < bytes.size() && tries < 5; ++tries) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
}

// A frame cut off may have left a sequence open (CAN ends any control
// sequence or string) and a synchronised update begun: only then are they
// ended, since a terminal takes either out of place as an error. Then the
// screen is handed back.
template <typename Write>
void writeLeaving(bool fullScreen, Write write) {
    if (signalCutOff != 0) write(escape::CANCEL);
    if (signalCutOff == 2) write(escape::SYNC_END);
    signalCutOff = 0;
    if (fullScreen) {
        if (signalAltAsEscape != 0) write(escape::META_SENDS_ESCAPE_RESTORE);
        for (std::string_view part : LEAVE_SEQUENCE) write(part);
    }
}

std::string enterSequence() {
    std::string out;
    for (std::string_view part : ENTER_SEQUENCE) {
        out += part;
        if (part == escape::ALTERNATE_SCREEN_ON && signalAltAsEscape != 0) out += escape::META_SENDS_ESCAPE_ON;
    }
    return out;
}

}  // namespace

bool writeFully(int fd, const char* bytes, std::size_t size, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    }
    return true;
}

bool TerminalSession::open(const std::string& path, std::string& error) {
    // With standard output redirected the picture still goes to the
    // terminal the program was started from.
    const char* name = !path.empty() ? path.c_str() : ::isatty(1) ? ::ttyname(1) : "/dev/tty";
    // Our own open file: O_NONBLOCK on it does not leak to the shell's.
    fd_ = name ? ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd_ < 0 || !::isatty(fd_)) {
        error = std::string("no terminal to show the picture in: ") + std::strerror(errno);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return false;
    }
    if (::tcgetattr(fd_, &saved_) != 0) {
        error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    raw_ = saved_;
    // Every key reaches the program: no echo, no line editing, no signals
    // from CTRL+C or CTRL+Z, no flow control (CTRL+S is the pause key).
    raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw_.c_cflag |= CS8;
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    signalSaved = saved_;
    signalFd = fd_;
    signalAltAsEscape = asksForAltAsEscape() ? 1 : 0;
    if (::tcsetattr(fd_, TCSANOW, &raw_) != 0) {
        error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
        signalFd = -1;
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    // An end straight from a signal handler gives the terminal back too.
    addEmergencyStep(restoreTerminalFromSignal);
    return true;
}

void TerminalSession::enterFullScreen() {
    if (fd_ < 0 || fullScreen_) return;
    fullScreen_ = true;
    signalFullScreen = 1;
    const std::string enter = enterSequence();
    writeFully(fd_, enter.data(), enter.size(), 1000);
}

void TerminalSession::resume() {
    if (fd_ < 0) return;
    ::tcsetattr(fd_, TCSANOW, &raw_);
    // (The stop's own hand-back ended what the cut-off frame left open.)
    signalCutOff = 0;
    if (fullScreen_) {
        const std::string enter = enterSequence();
        writeFully(fd_, enter.data(), enter.size(), 1000);
    }
}

void TerminalSession::noteFrameCutOff(bool cutOff, bool synchronised) {
    signalCutOff = !cutOff ? 0 : synchronised ? 2 : 1;
}

void TerminalSession::restore() {
    if (fd_ < 0) return;
    std::string leave;
    writeLeaving(fullScreen_, [&](std::string_view part) { leave += part; });
    writeFully(fd_, leave.data(), leave.size(), 1000);
    // Answers and keys still on their way belong to no one: not the shell.
    ::tcflush(fd_, TCIFLUSH);
    ::tcsetattr(fd_, TCSANOW, &saved_);
    removeEmergencyStep(restoreTerminalFromSignal);
    signalFd = -1;
    signalFullScreen = 0;
    ::close(fd_);
    fd_ = -1;
    fullScreen_ = false;
}

TerminalSize TerminalSession::size() const {
    TerminalSize size;
    winsize ws{};
    if (fd_ >= 0 && ::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        size.columns = ws.ws_col;
        size.rows = ws.ws_row;
        size.pixelWidth = ws.ws_xpixel;
        size.pixelHeight = ws.ws_ypixel;
    }
    return size;
}

void restoreTerminalFromSignal() {
    const int fd = signalFd;
    if (fd < 0) return;
    // write(), poll() and tcsetattr() are async-signal-safe, the rest of
    // restore() is not.
    writeLeaving(signalFullScreen != 0, [fd](std::string_view part) { writeFromSignal(fd, part); });
    ::tcflush(fd, TCIFLUSH);
    ::tcsetattr(fd, TCSANOW, &signalSaved);
}

}  // namespace host
