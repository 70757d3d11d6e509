#pragma once
// The progress of a headless recording, redrawn in place on an interactive
// stderr: frames, emulated seconds out of the run's limit, time left.

#include <cstdint>
#include <string>

namespace host {

// One line, without a line end: the bar `barWidth` characters wide.
// `wallNs` is the real time spent so far, from which the time left is
// reckoned.
std::string progressLine(std::int64_t frames, std::int64_t recordedNs, std::int64_t limitNs, std::int64_t wallNs,
                         int barWidth);

class ProgressBar {
public:
    // Shows nothing unless `enabled` (stderr a terminal).
    ProgressBar(bool enabled, std::int64_t limitNs) : enabled_(enabled), limitNs_(limitNs) {}
    ~ProgressBar() { clear(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Redraws at most ten times a second of real time.
    void update(std::int64_t frames, std::int64_t recordedNs);
    // Takes the line away again.
    void clear();

private:
    bool enabled_;
    std::int64_t limitNs_;
    std::int64_t startWallNs_ = -1;
    std::int64_t lastDrawWallNs_ = 0;
    bool drawn_ = false;
};

}  // namespace host
