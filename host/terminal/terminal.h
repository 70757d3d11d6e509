#pragma once
// The picture in the terminal the program runs in, for --display=terminal
// and for machines without a window: kitty graphics or sixel where the
// terminal shows images, braille characters in colour elsewhere. Keys come
// from the terminal in raw mode; the terminal is given back as it was on
// every way out.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/front_end/front_end.h"
#include "host/io/encoding.h"
#include "host/picture/live_picture.h"
#include "host/terminal/render/braille.h"
#include "host/terminal/render/kitty_graphics.h"
#include "host/terminal/render/sixel_graphics.h"
#include "host/terminal/render/terminal_layout.h"
#include "host/terminal/terminal_detect.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_session.h"
#include "host/terminal/terminal_signals.h"

namespace host {

// About 60 frames a second at most: more is lost on any terminal.
inline constexpr std::int64_t TERMINAL_FRAME_INTERVAL_NS = 1'000'000'000 / 60;
// A picture that changes this long after the last frame began is shown
// as it is; before that, only whole frames are (at the start of the next).
inline constexpr std::int64_t TERMINAL_QUIET_NS = 250'000'000;
// A lone ESC this long without more bytes is the ESC key.
inline constexpr std::int64_t TERMINAL_ESCAPE_TIMEOUT_NS = 30'000'000;
// How long the terminal may take to answer the start-up query.
inline constexpr int TERMINAL_QUERY_TIMEOUT_MS = 200;

class TerminalFrontEnd : public FrontEnd {
public:
    // `terminalPath` empty: the terminal standard output is on.
    explicit TerminalFrontEnd(const Options& options, std::string terminalPath = {});
    ~TerminalFrontEnd() override;

    bool usesWallClock() const override { return true; }

    TerminalGraphics graphics() const { return graphics_; }
    // Frames begun so far (a frame the terminal is still taking counts).
    std::uint64_t framesWritten() const { return framesWritten_; }
    const CellArea& pictureArea() const { return area_; }
    const SixelLayout& sixelLayout() const { return sixelLayout_; }

private:
    bool onOpen(machine::Machine& machine, std::string& error) override;
    void onClose(machine::Machine& machine) override;
    void onPump(machine::Machine& machine) override;
    bool onWait(machine::Machine& machine, std::int64_t maxWaitNs) override;
    bool onWaited(machine::Machine& machine, bool keysWentDown) override;
    void onFrameStarting(machine::Machine& machine, std::int32_t frame) override;
    void onNextRun(machine::Machine&) override { redraw_ = true; }

    void handleSignals();
    void readKeys(machine::Machine& machine);
    void relayout();
    void present(machine::Machine& machine, bool frameBoundary = false);
    // Frames are coming: the program is between two of them.
    bool drawing(std::int64_t now) const;
    std::string encodeFrame(const machine::Machine& machine);
    // Writes what the terminal takes of the frame in progress, never waiting.
    void writePending();
    // Tells the session how much of the frame in progress is out.
    void notePending();

    std::string terminalPath_;
    TerminalSession session_;
    std::unique_ptr<TerminalSignals> signals_;
    TerminalKeyDecoder decoder_;
    TerminalGraphics graphics_ = TerminalGraphics::Text;
    ColourDepth depth_ = ColourDepth::Colours16;
    TerminalSize size_;
    CellArea area_;
    SixelLayout sixelLayout_;
    // A cell's pixels as the terminal said, for a kernel that does not know.
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    BrailleEncoder braille_;
    KittyEncoder kitty_;
    SixelEncoder sixel_;
    LivePicture live_;

    std::string pending_;  // the frame being written
    std::size_t pendingAt_ = 0;
    std::string clearFirst_;  // written before the next frame after a new layout
    std::uint64_t shownGeneration_ = 0;
    bool redraw_ = true;
    std::int64_t lastFrameNs_ = 0;
    std::int64_t lastFrameStartNs_ = std::numeric_limits<std::int64_t>::min() / 2;
    std::int64_t lastByteNs_ = 0;
    std::int64_t lastInputCheckNs_ = std::numeric_limits<std::int64_t>::min() / 2;
    std::string earlyInput_;  // typed while the terminal was being asked
    bool hungUp_ = false;
    std::uint64_t framesWritten_ = 0;

    std::vector<std::uint32_t> argb_;
    TextOverlay overlay_;
    Converter toUtf8_;
};

}  // namespace host
