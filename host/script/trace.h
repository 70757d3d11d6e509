#pragma once
// --trace=FILE: the placement, the colours and every crawler step as
// comma-separated lines, for comparing runs exactly. The file is written
// beside the target under a temporary name and takes the target's name only
// when the run is over, closed by a comment line that says how the run
// ended and after which frame; a run that never started leaves the target
// as it was.

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/crawler_observer.h"
#include "host/io/output_file.h"

namespace host {

class TraceWriter : public app::CrawlerObserver {
public:
    TraceWriter() = default;
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // False, with the reason in `error`, when the file cannot be written.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_.isOpen(); }
    // Ends the trace with "# ended: HOW after frame N" and puts it in place;
    // false (with `error`) when the data did not all land.
    bool finish(const std::string& how, std::string& error);
    // The frame the last step belonged to (0 before the first).
    std::uint32_t frame() const { return frame_; }

    // A comment line before the lines of run `run` (2 on) of --repeat: the
    // time of day it starts at, as --clock would give it.
    void startRun(int run, std::int64_t startOfDayNs);

    void placed(const app::CrawlerState& state) override;
    void coloured(const app::CrawlerState& state) override;
    void frameStarting(std::uint32_t frame) override { frame_ = frame; }
    void stepped(const app::CrawlerState& state, std::int16_t crawler, std::int16_t slot) override;

private:
    OutputFile file_;
    std::FILE* stream_ = nullptr;
    std::uint32_t frame_ = 0;
};

}  // namespace host
