/*
 * Turns a recording's frame count and times into text, and keeps one such line redrawn in place on
 * stderr. The update path reads a steady clock, drops calls that come too soon, and passes the
 * real time since its first call to the line builder, which works from its arguments alone.
 * Clearing erases the line but keeps that starting time, so a later update goes on with the same
 * estimate.
 */
#include "host/record/progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "host/io/quoted.h"

namespace host {

namespace {

constexpr std::int64_t NS_PER_S = 1'000'000'000;
constexpr std::int64_t REDRAW_NS = 100'000'000;

std::int64_t wallNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 60 s, 59.7 s: tenths only where there are any.
std::string seconds(std::int64_t ns) {
    char text[32];
    // Adding half a tenth before the integer division rounds to the nearest tenth: 59.66 s gives
    // 597 and "59.7 s", 59.96 s gives 600 and "60 s".
    const std::int64_t tenths = (ns + NS_PER_S / 20) / (NS_PER_S / 10);
    if (tenths % 10 == 0) std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(tenths / 10));
    else std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(tenths) / 10);
    return text;
}

}  // namespace

std::string progressLine(std::int64_t frames, std::int64_t recordedNs, const ProgressGoal& goal, std::int64_t wallNs,
                         int barWidth) {
    char text[160];
    const double elapsedS = static_cast<double>(recordedNs) / NS_PER_S;
    if (goal.endNs <= 0 && goal.endFrame <= 0) {
        std::snprintf(text, sizeof text, "recording %lld frames, %.1f s", static_cast<long long>(frames), elapsedS);
        return text;
    }
    // The share done: of the frames, or of the time, whichever end comes first.
    double done = 0;
    if (goal.endFrame > 0) done = static_cast<double>(frames) / static_cast<double>(goal.endFrame);
    // With both ends set the larger share wins: 30 of 120 frames but 30 of 60 s gives 0.5.
    if (goal.endNs > 0) done = std::max(done, static_cast<double>(recordedNs) / static_cast<double>(goal.endNs));
    // A run past its end would otherwise make barWidth - filled negative, and the cast to size_t
    // would turn that into a huge length.
    done = std::clamp(done, 0.0, 1.0);
    const int filled = static_cast<int>(done * barWidth);
    std::string line = "recording [" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(barWidth - filled), '.') + "] ";
    if (goal.endFrame > 0) {
        std::snprintf(text, sizeof text, "%lld of %lld frames, %.1f s", static_cast<long long>(frames),
                      static_cast<long long>(goal.endFrame), elapsedS);
    } else {
        std::snprintf(text, sizeof text, "%lld frames, %.1f s of %s", static_cast<long long>(frames), elapsedS,
                      seconds(goal.endNs).c_str());
    }
    line += text;
    // Assumes the rest goes at the pace so far: 20 s spent at a share of 0.25 leaves 60 s. A share
    // of 0 would divide by zero.
    if (done > 0 && wallNs > 0) {
        std::snprintf(text, sizeof text, ", about %.0f s left",
                      static_cast<double>(wallNs) / NS_PER_S * (1 - done) / done);
        line += text;
    }
    return line;
}

std::string recordingSummary(const std::string& path, std::int64_t frames, std::int64_t recordedNs,
                             std::int64_t bytes) {
    char size[32];
    if (bytes >= 1'000'000) std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else if (bytes >= 1'000) std::snprintf(size, sizeof size, "%.0f KB", static_cast<double>(bytes) / 1e3);
    else std::snprintf(size, sizeof size, "%lld bytes", static_cast<long long>(bytes));
    char text[96];
    std::snprintf(text, sizeof text, ": %lld frames, %.1f s, %s", static_cast<long long>(frames),
                  static_cast<double>(recordedNs) / NS_PER_S, size);
    return "recorded " + quoteForMessage(path) + text;
}

void ProgressBar::update(std::int64_t frames, std::int64_t recordedNs) {
    if (!enabled_) return;
    const std::int64_t now = wallNowNs();
    if (startWallNs_ < 0) startWallNs_ = now;
    // After clear() drawn_ is false, so the next update draws at once, whatever the interval.
    if (drawn_ && now - lastDrawWallNs_ < REDRAW_NS) return;
    lastDrawWallNs_ = now;
    drawn_ = true;
    std::fprintf(stderr, "\r%s\x1b[K", progressLine(frames, recordedNs, goal_, now - startWallNs_, 30).c_str());
    std::fflush(stderr);
}

void ProgressBar::clear() {
    // A disabled bar never sets drawn_, so neither this nor the destructor writes to stderr then.
    if (!drawn_) return;
    drawn_ = false;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
}

}  // namespace host
