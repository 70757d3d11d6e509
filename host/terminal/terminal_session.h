#pragma once
// The terminal while the program has it: its own descriptor on the
// terminal (non-blocking, so a slow terminal cannot stall the program),
// raw mode, the alternate screen and a hidden cursor. All of it is undone
// by restore() or the destructor, and, from a signal handler, by
// restoreTerminalFromSignal().

#include <cstddef>
#include <string>

#include <termios.h>

#include "host/terminal/render/terminal_layout.h"

namespace host {

class TerminalSession {
public:
    TerminalSession() = default;
    ~TerminalSession() { restore(); }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Opens the terminal at `path`, or when the path is empty the one
    // standard output is on (the controlling terminal when standard output
    // is redirected), and puts it in raw mode.
    bool open(const std::string& path, std::string& error);
    // Alternate screen, cursor hidden, screen cleared.
    void enterFullScreen();
    // Raw mode and the full screen again, after the process was stopped
    // (and the terminal handed back) and continued.
    void resume();
    // Whether the frame being written is cut off part way, and inside a
    // synchronised update; restoring then ends what it left open.
    void noteFrameCutOff(bool cutOff, bool synchronised);
    // Everything back as it was; safe to call more than once.
    void restore();

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    TerminalSize size() const;

private:
    int fd_ = -1;
    termios saved_{};
    termios raw_{};
    bool fullScreen_ = false;
};

// Async-signal-safe: puts the terminal of the open session back (modes and
// screen), for a signal path that cannot wait for an orderly end.
void restoreTerminalFromSignal();

// Writes all of `bytes`, waiting for the terminal at most timeoutMs in all.
bool writeFully(int fd, const char* bytes, std::size_t size, int timeoutMs);

}  // namespace host
