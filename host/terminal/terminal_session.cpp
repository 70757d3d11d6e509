#include "host/terminal/terminal_session.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "host/io/termination_signals.h"

namespace host {

namespace {

// Cancels whatever sequence a cut-off frame left open (CAN ends a control
// sequence, ST a string), then hands the screen back.
constexpr char LEAVE_SEQUENCE[] = "\x18\x1b\\\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char ENTER_SEQUENCE[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[40m\x1b[2J\x1b[H";

// The signal path's copy of what restore() needs.
volatile std::sig_atomic_t signalFd = -1;
volatile std::sig_atomic_t signalFullScreen = 0;
termios signalSaved{};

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
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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
    writeFully(fd_, ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1, 1000);
}

void TerminalSession::resume() {
    if (fd_ < 0) return;
    ::tcsetattr(fd_, TCSANOW, &raw_);
    if (fullScreen_) writeFully(fd_, ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1, 1000);
}

void TerminalSession::restore() {
    if (fd_ < 0) return;
    if (fullScreen_) writeFully(fd_, LEAVE_SEQUENCE, sizeof LEAVE_SEQUENCE - 1, 1000);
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
    if (signalFullScreen) {
        // write(), poll() and tcsetattr() are async-signal-safe, the rest
        // of restore() is not. A terminal that takes nothing for half a
        // second is not waited for any longer.
        std::size_t done = 0;
        constexpr std::size_t size = sizeof LEAVE_SEQUENCE - 1;
        for (int tries = 0; done < size && tries < 5; ++tries) {
            const ssize_t n = ::write(fd, LEAVE_SEQUENCE + done, size - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
    ::tcflush(fd, TCIFLUSH);
    ::tcsetattr(fd, TCSANOW, &signalSaved);
}

}  // namespace host
