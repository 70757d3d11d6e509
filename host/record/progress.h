#pragma once
// The progress of a headless recording, redrawn in place on an interactive
// stderr: frames and emulated seconds against where the run will end, and
// the time left; one summary line when the file is in place.

#include <cstdint>
#include <string>

namespace host {

// Where the run is known to end: the time limit or a scripted key at a
// time (endNs), a scripted key at a frame (endFrame, with the time limit
// still in endNs when it may come first), or neither (--repeat with no key
// that ends it).
struct ProgressGoal {
    std::int64_t endNs = 0;     // 0: no end in time
    std::int64_t endFrame = 0;  // 0: no end at a frame
};

// One line, without a line end: the bar `barWidth` characters wide.
// `wallNs` is the real time spent so far, from which the time left is
// reckoned.
std::string progressLine(std::int64_t frames, std::int64_t recordedNs, const ProgressGoal& goal, std::int64_t wallNs,
                         int barWidth);

// "recorded FILE: N frames, S s, SIZE", FILE quoted as messages quote it.
std::string recordingSummary(const std::string& path, std::int64_t frames, std::int64_t recordedNs, std::int64_t bytes);

class ProgressBar {
public:
    // Shows nothing unless `enabled` (stderr a terminal).
    ProgressBar(bool enabled, const ProgressGoal& goal) : enabled_(enabled), goal_(goal) {}
    ~ProgressBar() { clear(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Redraws at most ten times a second of real time.
    void update(std::int64_t frames, std::int64_t recordedNs);
    // Takes the line away again.
    void clear();

private:
    bool enabled_;
    ProgressGoal goal_;
    std::int64_t startWallNs_ = -1;
    std::int64_t lastDrawWallNs_ = 0;
    bool drawn_ = false;
};

}  // namespace host
