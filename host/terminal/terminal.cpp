#include "host/terminal/terminal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include <poll.h>
#include <unistd.h>

#include "host/io/termination_signals.h"
#include "host/picture/picture.h"
#include "host/terminal/render/escapes.h"
#include "host/terminal/render/terminal_text.h"
#include "machine/machine.h"

namespace host {

namespace {

constexpr std::int64_t INPUT_CHECK_NS = 1'000'000;

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(const Options& options, std::string terminalPath)
    : FrontEnd(options),
      terminalPath_(std::move(terminalPath)),
      argb_(static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT),
      toUtf8_("UTF-8", shiftJisCodesetName()) {}

TerminalFrontEnd::~TerminalFrontEnd() = default;

bool TerminalFrontEnd::onOpen(machine::Machine&, std::string& error) {
    const TerminalEnvironment env = TerminalEnvironment::fromProcess();
    if (options().terminalGraphics == TerminalGraphicsOption::Auto && cannotShowPictures(env)) {
        error = "the terminal cannot show pictures (TERM=" + env.term +
                "); force them with --terminal-graphics=text, or choose --display=headless";
        return false;
    }
    if (!session_.open(terminalPath_, error)) return false;
    signals_ = std::make_unique<TerminalSignals>();
    depth_ = colourDepthFor(env);
    std::optional<TerminalAnswers> answers;
    if (shouldQueryTerminal(options().terminalGraphics, env)) {
        answers = queryTerminal(session_.fd(), TERMINAL_QUERY_TIMEOUT_MS);
        earlyInput_ = answers->other;
    }
    graphics_ = chooseGraphics(options().terminalGraphics, env, answers, sixelAvailable());
    if (graphics_ == TerminalGraphics::Sixel && session_.size().pixelWidth <= 0) {
        // Sixel is drawn in pixels: ask the terminal when the kernel does not know.
        const TerminalAnswers sizes = queryTerminal(session_.fd(), TERMINAL_QUERY_TIMEOUT_MS, pixelSizeQuery());
        earlyInput_ += sizes.other;
        cellWidth_ = sizes.cellWidth;
        cellHeight_ = sizes.cellHeight;
        const TerminalSize cells = session_.size();
        if (cellWidth_ <= 0 && sizes.windowWidth > 0 && cells.columns > 0) {
            cellWidth_ = sizes.windowWidth / cells.columns;
            cellHeight_ = sizes.windowHeight / cells.rows;
        }
    }
    // Console text would land in the middle of the picture: it is shown in
    // the picture, and written out after the screen is handed back.
    console().hold();
    session_.enterFullScreen();
    relayout();
    return true;
}

// The console's held text is written after this, on the terminal as it was.
void TerminalFrontEnd::onClose(machine::Machine&) {
    if (session_.isOpen()) {
        // The frame in progress is finished, so that what follows is not
        // read as part of it.
        if (pendingAt_ < pending_.size() &&
            writeFully(session_.fd(), pending_.data() + pendingAt_, pending_.size() - pendingAt_, 500)) {
            pendingAt_ = pending_.size();
        }
        notePending();
        const bool cutOff = pendingAt_ < pending_.size();
        pending_.clear();
        pendingAt_ = 0;
        if (graphics_ == TerminalGraphics::Kitty && !cutOff) {
            const std::string erase = kitty_.erase();
            writeFully(session_.fd(), erase.data(), erase.size(), 200);
        }
    }
    session_.restore();
    signals_.reset();
}

void TerminalFrontEnd::onPump(machine::Machine& machine) {
    handleSignals();
    // At full speed pumps come far more often than anyone types: the
    // terminal is read at most every INPUT_CHECK_NS.
    const std::int64_t now = monotonicNs();
    if (now - lastInputCheckNs_ >= INPUT_CHECK_NS || now < lastInputCheckNs_) {
        lastInputCheckNs_ = now;
        readKeys(machine);
    }
    if (pendingAt_ < pending_.size()) writePending();
    present(machine);
}

bool TerminalFrontEnd::onWait(machine::Machine& machine, std::int64_t maxWaitNs) {
    if (hungUp_ || !session_.isOpen()) return false;
    std::int64_t waitNs = std::max<std::int64_t>(maxWaitNs, 0);
    const std::int64_t now = monotonicNs();
    if (decoder_.pending()) waitNs = std::min(waitNs, lastByteNs_ + TERMINAL_ESCAPE_TIMEOUT_NS - now);
    // A frame waiting for its time wakes the wait; one waiting for the
    // terminal to take the last is woken by POLLOUT instead.
    const bool writing = pendingAt_ < pending_.size();
    if (!writing && !drawing(now) && (redraw_ || pictureGeneration(machine) != shownGeneration_)) {
        waitNs = std::min(waitNs, lastFrameNs_ + TERMINAL_FRAME_INTERVAL_NS - now);
    }
    pollfd fds[2] = {{session_.fd(), static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0},
                     {signalWakeFd(), POLLIN, 0}};
    const int timeoutMs = static_cast<int>(std::clamp<std::int64_t>((waitNs + 999'999) / 1'000'000, 0, 1000));
    ::poll(fds, 2, timeoutMs);
    drainSignalWake();
    lastInputCheckNs_ = std::numeric_limits<std::int64_t>::min() / 2;  // read now, whatever the time
    return true;
}

// Input can come for as long as the terminal is there.
bool TerminalFrontEnd::onWaited(machine::Machine& machine, bool) {
    onPump(machine);
    return !hungUp_;
}

void TerminalFrontEnd::handleSignals() {
    if (!signals_) return;
    if (signals_->takeContinue()) {
        // Stopped and continued: the terminal was handed back meanwhile, and
        // the rest of a frame cut off then would land on the shell's screen.
        pending_.clear();
        pendingAt_ = 0;
        notePending();
        session_.resume();
    }
    if (signals_->takeResize()) relayout();
}

void TerminalFrontEnd::readKeys(machine::Machine& machine) {
    std::vector<machine::KeyPress> keys;
    if (!earlyInput_.empty()) {
        decoder_.feed(std::span(reinterpret_cast<const std::uint8_t*>(earlyInput_.data()), earlyInput_.size()), keys);
        earlyInput_.clear();
        lastByteNs_ = monotonicNs();
    }
    std::uint8_t buffer[4096];
    while (session_.isOpen() && !hungUp_) {
        const ssize_t n = ::read(session_.fd(), buffer, sizeof buffer);
        if (n > 0) {
            decoder_.feed(std::span(buffer, static_cast<std::size_t>(n)), keys);
            lastByteNs_ = monotonicNs();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        // End of file or an error: the terminal went away, as with SIGHUP.
        hungUp_ = true;
        noteTermination(SIGHUP);
        machine.requestQuit();
    }
    if (decoder_.pending() && monotonicNs() - lastByteNs_ >= TERMINAL_ESCAPE_TIMEOUT_NS) decoder_.flush(keys);
    for (const machine::KeyPress& key : keys) machine.pressKey(key);
}

void TerminalFrontEnd::relayout() {
    size_ = session_.size();
    if ((size_.pixelWidth <= 0 || size_.pixelHeight <= 0) && cellWidth_ > 0 && cellHeight_ > 0) {
        size_.pixelWidth = size_.columns * cellWidth_;
        size_.pixelHeight = size_.rows * cellHeight_;
    }
    area_ = fitPictureInCells(size_, pictureAspect(options().aspect));
    sixelLayout_ = fitSixel(size_, options().aspect);
    clearFirst_ += escape::ATTRIBUTES_RESET;
    clearFirst_ += depth_ == ColourDepth::TrueColour ? escape::BACKGROUND_BLACK_RGB : escape::BACKGROUND_BLACK;
    clearFirst_ += escape::CLEAR_SCREEN;
    braille_.forget();
    kitty_.forget();
    sixel_.forget();
    redraw_ = true;
}

void TerminalFrontEnd::writePending() {
    if (!session_.isOpen() || hungUp_) return;
    while (pendingAt_ < pending_.size()) {
        const ssize_t n = ::write(session_.fd(), pending_.data() + pendingAt_, pending_.size() - pendingAt_);
        if (n > 0) {
            pendingAt_ += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EAGAIN: the terminal is behind; later frames are dropped until it catches up
        }
    }
    notePending();
    if (pendingAt_ >= pending_.size()) {
        pending_.clear();
        pendingAt_ = 0;
    }
}

void TerminalFrontEnd::notePending() {
    const bool cutOff = pendingAt_ > 0 && pendingAt_ < pending_.size();
    const std::size_t sync = cutOff ? pending_.rfind(escape::SYNC_BEGIN, pendingAt_) : std::string::npos;
    session_.noteFrameCutOff(cutOff, sync != std::string::npos && sync + escape::SYNC_BEGIN.size() <= pendingAt_);
}

void TerminalFrontEnd::onFrameStarting(machine::Machine& machine, std::int32_t) {
    lastFrameStartNs_ = monotonicNs();
    // The picture is the last frame, whole: the moment to show it.
    present(machine, true);
}

bool TerminalFrontEnd::drawing(std::int64_t now) const { return now - lastFrameStartNs_ < TERMINAL_QUIET_NS; }

void TerminalFrontEnd::present(machine::Machine& machine, bool frameBoundary) {
    if (!session_.isOpen() || hungUp_ || pendingAt_ < pending_.size()) return;
    const std::uint64_t generation = pictureGeneration(machine);
    if (!redraw_ && generation == shownGeneration_) return;
    const std::int64_t now = monotonicNs();
    if (now - lastFrameNs_ < TERMINAL_FRAME_INTERVAL_NS) return;
    // While the program draws frame after frame, only whole frames go out.
    if (!frameBoundary && drawing(now)) return;
    pending_ = clearFirst_;
    clearFirst_.clear();
    pending_ += encodeFrame(machine);
    pendingAt_ = 0;
    shownGeneration_ = generation;
    redraw_ = false;
    if (pending_.empty()) return;  // nothing the terminal shows changed
    lastFrameNs_ = now;
    ++framesWritten_;
    writePending();
}

std::string TerminalFrontEnd::encodeFrame(const machine::Machine& machine) {
    if (graphics_ == TerminalGraphics::Text) {
        // Text is written as characters over the dots, not drawn as dots.
        composeGraphics(machine, argb_);
        buildTextOverlay(machine.textScreen, area_, toUtf8_, overlay_);
        return braille_.frame(argb_, area_, depth_, overlay_);
    }
    live_.update(machine);
    if (graphics_ == TerminalGraphics::Kitty) return kitty_.frame(live_.argb(), area_, live_.rowsComposed());
    return sixel_.frame(live_.argb(), sixelLayout_, live_.rowsComposed());
}

}  // namespace host
