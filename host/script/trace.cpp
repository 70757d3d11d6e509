/*
 * Writes the events of a run as text lines through a buffered stream. Opening sets stream_, and
 * while it is null the event methods do nothing, so a writer that was never opened can still be
 * called. The frame number is stored as each frame starts and put on the step lines that follow,
 * so it must be announced before the steps. Finishing adds the closing line and commits the file.
 */
#include "host/script/trace.h"

#include <charconv>

#include "machine/clock.h"

namespace host {

bool TraceWriter::open(const std::string& path, std::string& error) {
    if (!file_.open(path, error)) return false;
    stream_ = file_.stream();
    // setvbuf has to come before the first output on the stream; the buffer is 65,536 bytes.
    std::setvbuf(stream_, nullptr, _IOFBF, 1 << 16);
    std::fputs("# crawlers trace: place,C,X,Y / colour,C,K / FRAME,C,SLOT,X,Y,R,HEADING\n", stream_);
    return true;
}

bool TraceWriter::finish(const std::string& how, std::string& error) {
    if (!stream_) return true;
    std::fprintf(stream_, "# ended: %s after frame %u\n", how.c_str(), frame_);
    // Cleared before the commit, so later events are ignored and a second finish returns true
    // without writing.
    stream_ = nullptr;
    return file_.commit(error);
}

void TraceWriter::startRun(int run, std::int64_t startOfDayNs) {
    if (!stream_) return;
    const machine::TimeOfDay t = machine::Clock::fromNs(startOfDayNs);
    std::fprintf(stream_, "# run %d at %02d:%02d:%02d.%02d\n", run, t.hours, t.minutes, t.seconds, t.hundredths);
}

void TraceWriter::placed(const app::CrawlerState& state) {
    if (!stream_) return;
    // Index 0 is included, which gives crawlerCount + 1 lines; coloured starts at 1.
    for (int c = 0; c <= state.crawlerCount; ++c)
        std::fprintf(stream_, "place,%d,%d,%d\n", c, state.x(c, 0), state.y(c, 0));
}

void TraceWriter::coloured(const app::CrawlerState& state) {
    if (!stream_) return;
    for (int c = 1; c <= state.crawlerCount; ++c) std::fprintf(stream_, "colour,%d,%d\n", c, state.colour(c));
}

void TraceWriter::stepped(const app::CrawlerState& state, std::int16_t crawler, std::int16_t slot) {
    if (!stream_) return;
#if defined(_WIN32)
    // The heading as %.9g gives it, by the C++ library's own exact
    // conversion rather than whatever the C runtime's printf does.
    char heading[32];
    // std::to_chars adds no terminator, so one byte is held back for it. Nine digits need at most
    // 16 characters, as in -1.23456789e-308.
    const auto end = std::to_chars(heading, heading + sizeof heading - 1, static_cast<double>(state.heading(crawler)),
                                   std::chars_format::general, 9)
                         .ptr;
    *end = '\0';
    std::fprintf(stream_, "%u,%d,%d,%d,%d,%d,%s\n", frame_, crawler, slot, state.x(crawler, slot),
                 state.y(crawler, slot), state.radiusValue(crawler, slot), heading);
#else
    std::fprintf(stream_, "%u,%d,%d,%d,%d,%d,%.9g\n", frame_, crawler, slot, state.x(crawler, slot),
                 state.y(crawler, slot), state.radiusValue(crawler, slot), static_cast<double>(state.heading(crawler)));
#endif
}

}  // namespace host
