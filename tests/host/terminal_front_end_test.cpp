// The terminal front end on a pseudo-terminal: what it asks, what it shows,
// the keys it passes on, and the terminal it leaves behind. Its clock is
// the test's, so frame pacing is exact.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "host/cli/options.h"
#include "host/io/termination_signals.h"
#include "host/terminal/terminal.h"
#include "machine/machine.h"
#include "machine/scan_codes.h"

namespace {

// A pseudo-terminal: the test plays the terminal on the master side.
class Pty {
public:
    Pty(int columns, int rows) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        path_ = ::ptsname(master_);
        // Held open so the master never sees the terminal hang up.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        resize(columns, rows);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        ::close(slave_);
        ::close(master_);
    }
    const std::string& path() const { return path_; }
    int slave() const { return slave_; }
    void resize(int columns, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(columns);
        ws.ws_row = static_cast<unsigned short>(rows);
        ::ioctl(master_, TIOCSWINSZ, &ws);
    }
    // What the user types, or the terminal answers.
    void type(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads what the program wrote until `until` is in it (or 2 s passed:
    // the pty hands bytes over asynchronously).
    std::string readUntil(const std::string& until) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (got_.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{master_, POLLIN, 0};
            ::poll(&p, 1, 50);
            char buffer[65536];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) got_.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t at = got_.find(until);
        if (at == std::string::npos) return std::exchange(got_, {});
        std::string out = got_.substr(0, at + until.size());
        got_.erase(0, at + until.size());
        return out;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::string got_;
};

// The environment of a plain terminal outside tmux, for one test.
class PlainTerminalEnvironment {
public:
    PlainTerminalEnvironment() {
        for (const char* name : {"TMUX", "STY", "TERM", "COLORTERM", "KITTY_WINDOW_ID"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("COLORTERM", "truecolor", 1);
    }
    ~PlainTerminalEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class TestTerminal : public host::TerminalFrontEnd {
public:
    using TerminalFrontEnd::TerminalFrontEnd;
    std::int64_t monotonicNs() override { return nowNs; }
    std::int64_t nowNs = 1'000'000'000;
};

struct Fixture {
    explicit Fixture(host::TerminalGraphicsOption graphics = host::TerminalGraphicsOption::Text, int columns = 100,
                     int rows = 30)
        : pty(columns, rows) {
        options.display = host::DisplayKind::Terminal;
        options.terminalGraphics = graphics;
        terminal.emplace(options, pty.path());
    }
    bool open() {
        std::string error;
        const bool ok = terminal->open(machine, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    void lightPixel(int x, int y, std::uint8_t code) {
        machine.textScreen.setGraphicsDisplayed(true);
        machine.graphics.page(0)[static_cast<std::size_t>(y) * 640 + x] = code;
        machine.graphics.touch();
    }
    void nextFrameTime() { terminal->nowNs += host::TERMINAL_FRAME_INTERVAL_NS; }

    PlainTerminalEnvironment environment;
    host::TerminationSignals signals;  // as the run installs them
    Pty pty;
    host::Options options;
    machine::Machine machine;
    std::optional<TestTerminal> terminal;
};

TEST(TerminalFrontEnd, AsksTheTerminalAndChoosesFromItsAnswer) {
    const std::pair<std::string, host::TerminalGraphics> cases[] = {
        {"\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", host::TerminalGraphics::Kitty},
        {"\x1b[?63;4;22c", host::TerminalGraphics::Sixel},
        {"\x1b[?1;2c", host::TerminalGraphics::Text},
    };
    for (const auto& [answer, picture] : cases) {
        Fixture f(host::TerminalGraphicsOption::Auto);
        f.pty.type(answer);  // waiting already when the question comes
        ASSERT_TRUE(f.open());
        EXPECT_EQ(f.terminal->graphics(), picture);
        const std::string sent = f.pty.readUntil("\x1b[?1049h");
        // (The answer may come back first: the pty echoes until raw mode.)
        const std::size_t query = sent.find(host::terminalQuery());
        ASSERT_NE(query, std::string::npos);
        EXPECT_LT(query, sent.find("\x1b[?1049h")) << "asked before the screen is taken over";
        f.terminal->close(f.machine);
    }
}

// Sixel is laid out in pixels: a kernel that gives none leaves the
// terminal to say its cell size (or its window's), also after a resize.
TEST(TerminalFrontEnd, SixelAsksThePixelSizeTheKernelDoesNotKnow) {
#ifdef CRAWLERS_HAVE_SIXEL
    const std::pair<std::string, host::TerminalSize> cases[] = {
        {"\x1b[6;20;10t\x1b[4;999;999t\x1b[?63;4c", {100, 30, 1000, 600}},
        {"\x1b[4;600;1000t\x1b[?63;4c", {100, 30, 1000, 600}},
        {"\x1b[?63;4c", {100, 30, 0, 0}},
    };
    for (const auto& [answer, size] : cases) {
        Fixture f(host::TerminalGraphicsOption::Sixel);
        f.pty.type(answer);
        ASSERT_TRUE(f.open());
        EXPECT_NE(f.pty.readUntil("\x1b[c").find(host::pixelSizeQuery()), std::string::npos);
        EXPECT_EQ(f.terminal->sixelLayout(), host::fitSixel(size, host::Aspect::FourThree)) << answer.substr(1);
        if (size.pixelWidth > 0) {
            f.pty.resize(50, 20);
            ::raise(SIGWINCH);
            f.terminal->pump(f.machine);
            EXPECT_EQ(f.terminal->sixelLayout(), host::fitSixel({50, 20, 500, 400}, host::Aspect::FourThree));
        }
        f.terminal->close(f.machine);
    }
#endif
}

TEST(TerminalFrontEnd, KeysGoDownAsPcKeysAndALoneEscapeAfterItsTimeout) {
    Fixture f;
    ASSERT_TRUE(f.open());
    f.pty.type("a\x1b[D\x1b");
    f.pty.readUntil("\x1b[?1049h");
    // The bytes reach the program's side asynchronously: wait for them.
    for (int i = 0; i < 200 && f.machine.keyboard.count < 2; ++i) f.terminal->waitForInput(f.machine, 10'000'000);
    machine::KeyEntry entry;
    ASSERT_TRUE(f.machine.keyboard.take(entry));
    EXPECT_EQ(entry.scan, machine::scan::A);
    ASSERT_TRUE(f.machine.keyboard.take(entry));
    EXPECT_EQ(entry.scan, machine::scan::LEFT);
    f.terminal->pump(f.machine);
    EXPECT_TRUE(f.machine.keyboard.empty()) << "ESC waits to see whether a sequence follows";
    f.terminal->nowNs += host::TERMINAL_ESCAPE_TIMEOUT_NS;
    f.terminal->pump(f.machine);
    ASSERT_TRUE(f.machine.keyboard.take(entry));
    EXPECT_EQ(entry.scan, machine::scan::ESC);
    f.terminal->close(f.machine);
}

TEST(TerminalFrontEnd, FramesOnlyWhenThePictureChangedAndAtMostSixtyASecond) {
    Fixture f;
    ASSERT_TRUE(f.open());
    f.lightPixel(320, 200, 4);
    f.terminal->pump(f.machine);
    EXPECT_EQ(f.terminal->framesWritten(), 1u);
    const std::string frame = f.pty.readUntil("\x1b[?2026l");
    EXPECT_NE(frame.find("\x1b[38;2;255;0;0m\xe2\xa0"), std::string::npos) << "a red braille dot";
    f.lightPixel(10, 10, 2);
    f.terminal->nowNs += host::TERMINAL_FRAME_INTERVAL_NS / 2;
    f.terminal->pump(f.machine);
    EXPECT_EQ(f.terminal->framesWritten(), 1u) << "too soon after the last frame";
    f.terminal->nowNs += host::TERMINAL_FRAME_INTERVAL_NS / 2;
    f.terminal->pump(f.machine);
    EXPECT_EQ(f.terminal->framesWritten(), 2u);
    f.nextFrameTime();
    f.terminal->pump(f.machine);
    EXPECT_EQ(f.terminal->framesWritten(), 2u) << "nothing changed";
    f.terminal->close(f.machine);
}

// While frames come, the picture goes out only as each one starts, so a
// frame half drawn is never shown; a picture that changes after the frames
// stopped goes out as it is.
TEST(TerminalFrontEnd, WhileTheProgramAnimatesOnlyWholeFramesGoOut) {
    Fixture f;
    ASSERT_TRUE(f.open());
    f.lightPixel(320, 200, 4);
    f.terminal->frameStarting(f.machine, 1);
    EXPECT_EQ(f.terminal->framesWritten(), 1u);
    f.lightPixel(10, 10, 2);  // half of frame 1
    f.nextFrameTime();
    f.terminal->pump(f.machine);
    EXPECT_EQ(f.terminal->framesWritten(), 1u) << "frame 1 is still being drawn";
    f.terminal->frameStarting(f.machine, 2);
    EXPECT_EQ(f.terminal->framesWritten(), 2u);
    f.lightPixel(20, 20, 2);
    f.terminal->nowNs += host::TERMINAL_QUIET_NS;
    f.terminal->pump(f.machine);
    EXPECT_EQ(f.terminal->framesWritten(), 3u) << "no frame came for a while";
    f.terminal->close(f.machine);
}

TEST(TerminalFrontEnd, ATerminalThatDoesNotReadDropsFramesInsteadOfStallingTheProgram) {
    Fixture f(host::TerminalGraphicsOption::Kitty, 200, 60);
    ASSERT_TRUE(f.open());
    // Kitty frames of noise are large; nobody reads them, the pty fills.
    std::uint32_t seed = 1;
    for (int frame = 0; frame < 40; ++frame) {
        for (int i = 0; i < 4000; ++i) {
            seed = seed * 1103515245u + 12345u;
            f.lightPixel(static_cast<int>(seed >> 8) % 640, static_cast<int>(seed >> 20) % 400,
                         static_cast<std::uint8_t>(seed & 15));
        }
        f.nextFrameTime();
        f.terminal->pump(f.machine);  // returns at once however full the terminal is
    }
    EXPECT_GE(f.terminal->framesWritten(), 1u);
    EXPECT_LT(f.terminal->framesWritten(), 40u) << "frames were dropped while the terminal was behind";
    f.terminal->close(f.machine);
}

// Nothing at the end that the terminal would take as out of place: no
// cancel of a sequence that is not open, no end of a synchronised update
// that did not begin; kitty's image is deleted.
TEST(TerminalFrontEnd, TheEndSendsOnlyWhatTheTerminalExpects) {
    for (const auto graphics : {host::TerminalGraphicsOption::Text, host::TerminalGraphicsOption::Kitty}) {
        Fixture f(graphics);
        ASSERT_TRUE(f.open());
        f.lightPixel(320, 200, 4);
        f.terminal->pump(f.machine);
        f.nextFrameTime();
        f.lightPixel(10, 10, 2);
        f.terminal->pump(f.machine);
        EXPECT_EQ(f.terminal->framesWritten(), 2u);
        f.terminal->close(f.machine);
        const std::string sent = f.pty.readUntil("\x1b[?1049l");
        ASSERT_NE(sent.find("\x1b[?1049l"), std::string::npos);
        EXPECT_EQ(sent.find('\x18'), std::string::npos) << "no CAN";
        auto count = [&](const std::string& what) {
            std::size_t n = 0;
            for (std::size_t at = sent.find(what); at != std::string::npos; at = sent.find(what, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("\x1b[?2026h"), count("\x1b[?2026l"));
        if (graphics == host::TerminalGraphicsOption::Kitty) {
            EXPECT_NE(sent.find("a=d,d=I"), std::string::npos) << "the image is deleted";
        }
    }
}

TEST(TerminalFrontEnd, TextOnTheScreenIsShownAsCharacters) {
    Fixture f;
    ASSERT_TRUE(f.open());
    // "メモリ" in Shift-JIS, as an error report starts.
    const std::string sjis =
        "\x83\x81\x83\x82\x83\x8a"
        "ERR";
    for (char c : sjis) f.machine.consoleOutput(static_cast<std::uint8_t>(c));
    f.terminal->pump(f.machine);
    const std::string frame = f.pty.readUntil("\x1b[?2026l");
    EXPECT_NE(frame.find("\xe3\x83\xa1\xe3\x83\xa2\xe3\x83\xaa"
                         "ERR"),
              std::string::npos);
    f.terminal->close(f.machine);
}

TEST(TerminalFrontEnd, ANewSizeGivesANewLayoutNotAnEnd) {
    Fixture f(host::TerminalGraphicsOption::Text, 100, 30);
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.terminal->pictureArea().columns, 80);
    f.pty.resize(64, 40);
    ::raise(SIGWINCH);
    f.nextFrameTime();
    f.terminal->pump(f.machine);
    EXPECT_EQ(f.terminal->pictureArea().columns, 64);
    EXPECT_EQ(f.terminal->pictureArea().rows, 24);
    EXPECT_EQ(f.terminal->pictureArea().row, 8);
    EXPECT_FALSE(f.machine.quitRequested());
    const std::string frame = f.pty.readUntil("\x1b[?2026l");
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos) << "the old picture is cleared away";
    EXPECT_NE(frame.find("\x1b[9;1H"), std::string::npos) << "the new picture starts lower";
    f.terminal->close(f.machine);
}

TEST(TerminalFrontEnd, TerminationSignalEndsInOrderAndCloseRestoresTheTerminal) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        Fixture f;
        termios before{};
        ASSERT_EQ(::tcgetattr(f.pty.slave(), &before), 0);
        ASSERT_TRUE(f.open());
        termios during{};
        ::tcgetattr(f.pty.slave(), &during);
        EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u);
        EXPECT_EQ(during.c_iflag & IXON, 0u) << "CTRL+S reaches the program";
        ::raise(signal);
        f.terminal->pump(f.machine);
        EXPECT_TRUE(f.machine.quitRequested());
        f.terminal->close(f.machine);  // well inside the grace period
        EXPECT_EQ(host::terminationSignal(), signal);
        termios after{};
        ::tcgetattr(f.pty.slave(), &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        const std::string tail = f.pty.readUntil("\x1b[?1049l");
        EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos) << "cursor shown again";
        EXPECT_NE(tail.find("\x1b[?1049l"), std::string::npos) << "alternate screen left";
    }
}

}  // namespace

namespace {

// A program that does not end when asked: a second signal makes the
// handler give the terminal back itself and exit at once.
TEST(TerminalFrontEnd, ASecondSignalRestoresFromTheHandlerAndExits) {
    Fixture f;
    termios before{};
    ASSERT_EQ(::tcgetattr(f.pty.slave(), &before), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        if (!f.terminal->open(f.machine, error)) ::_exit(1);
        ::raise(SIGTERM);
        ::raise(SIGTERM);
        ::_exit(2);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    termios after{};
    ::tcgetattr(f.pty.slave(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    const std::string tail = f.pty.readUntil("\x1b[?1049l");
    EXPECT_NE(tail.find("\x1b[?25h\x1b[?1049l"), std::string::npos) << "cursor shown, alternate screen left";
}

}  // namespace

namespace {

// A crash gives the terminal back before the process dies of it.
TEST(TerminalFrontEnd, ACrashRestoresTheTerminalAndStillKillsTheProcess) {
    Fixture f;
    termios before{};
    ASSERT_EQ(::tcgetattr(f.pty.slave(), &before), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);  // no core file left behind
        if (!f.terminal->open(f.machine, error)) ::_exit(1);
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    termios after{};
    ::tcgetattr(f.pty.slave(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    const std::string tail = f.pty.readUntil("\x1b[?1049l");
    EXPECT_NE(tail.find("\x1b[?25h\x1b[?1049l"), std::string::npos) << "cursor shown, alternate screen left";
}

}  // namespace
