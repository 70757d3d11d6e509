#include "host/script/trace.h"

#include <cerrno>
#include <cstring>

namespace host {

TraceWriter::~TraceWriter() {
    std::string ignored;
    close(ignored);
}

bool TraceWriter::open(const std::string& path, std::string& error) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write the trace file '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    std::fputs("# crawlers trace: place,C,X,Y / colour,C,K / FRAME,C,SLOT,X,Y,R,HEADING\n", file_);
    return true;
}

bool TraceWriter::close(std::string& error) {
    if (!file_) return true;
    const bool failed = std::ferror(file_) != 0;
    const bool closeFailed = std::fclose(file_) != 0;
    file_ = nullptr;
    if (failed || closeFailed) {
        error = "the trace file could not be written in full";
        return false;
    }
    return true;
}

void TraceWriter::placed(const app::CrawlerState& state) {
    if (!file_) return;
    for (int c = 0; c <= state.crawlerCount; ++c) std::fprintf(file_, "place,%d,%d,%d\n", c, state.x(c, 0), state.y(c, 0));
}

void TraceWriter::coloured(const app::CrawlerState& state) {
    if (!file_) return;
    for (int c = 1; c <= state.crawlerCount; ++c) std::fprintf(file_, "colour,%d,%d\n", c, state.colour(c));
}

void TraceWriter::stepped(const app::CrawlerState& state, std::int16_t crawler, std::int16_t slot) {
    if (!file_) return;
    std::fprintf(file_, "%u,%d,%d,%d,%d,%d,%.9g\n", frame_, crawler, slot, state.x(crawler, slot),
                 state.y(crawler, slot), state.radiusValue(crawler, slot),
                 static_cast<double>(state.heading(crawler)));
}

}  // namespace host
