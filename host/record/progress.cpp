#include "host/record/progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace host {

namespace {

constexpr std::int64_t NS_PER_S = 1'000'000'000;
constexpr std::int64_t REDRAW_NS = 100'000'000;

std::int64_t wallNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string progressLine(std::int64_t frames, std::int64_t recordedNs, std::int64_t limitNs, std::int64_t wallNs,
                         int barWidth) {
    const double done =
        limitNs > 0 ? std::clamp(static_cast<double>(recordedNs) / static_cast<double>(limitNs), 0.0, 1.0) : 0.0;
    const int filled = static_cast<int>(done * barWidth);
    std::string line = "recording [" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(barWidth - filled), '.') + "] ";
    char text[128];
    std::snprintf(text, sizeof text, "%lld frames, %.1f s of %lld s", static_cast<long long>(frames),
                  static_cast<double>(recordedNs) / NS_PER_S, static_cast<long long>(limitNs / NS_PER_S));
    line += text;
    if (recordedNs > 0 && wallNs > 0) {
        const double leftS = static_cast<double>(wallNs) / NS_PER_S *
                             static_cast<double>(std::max<std::int64_t>(limitNs - recordedNs, 0)) /
                             static_cast<double>(recordedNs);
        std::snprintf(text, sizeof text, ", about %.0f s left", leftS);
        line += text;
    }
    return line;
}

void ProgressBar::update(std::int64_t frames, std::int64_t recordedNs) {
    if (!enabled_) return;
    const std::int64_t now = wallNowNs();
    if (startWallNs_ < 0) startWallNs_ = now;
    if (drawn_ && now - lastDrawWallNs_ < REDRAW_NS) return;
    lastDrawWallNs_ = now;
    drawn_ = true;
    std::fprintf(stderr, "\r%s\x1b[K", progressLine(frames, recordedNs, limitNs_, now - startWallNs_, 30).c_str());
    std::fflush(stderr);
}

void ProgressBar::clear() {
    if (!drawn_) return;
    drawn_ = false;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
}

}  // namespace host
