#pragma once
// --trace=FILE: the placement, the colours and every crawler step as
// comma-separated lines, for comparing runs exactly.

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/crawler_observer.h"

namespace host {

class TraceWriter : public app::CrawlerObserver {
public:
    TraceWriter() = default;
    ~TraceWriter() override;
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // False, with the reason in `error`, when the file cannot be written.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    // Flushes and closes; false (with `error`) when the data did not all land.
    bool close(std::string& error);

    void placed(const app::CrawlerState& state) override;
    void coloured(const app::CrawlerState& state) override;
    void frameStarting(std::uint32_t frame) override { frame_ = frame; }
    void stepped(const app::CrawlerState& state, std::int16_t crawler, std::int16_t slot) override;

private:
    std::FILE* file_ = nullptr;
    std::uint32_t frame_ = 0;
};

}  // namespace host
