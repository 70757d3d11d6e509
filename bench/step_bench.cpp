// The crawler step: one frame of the largest accepted number of crawlers,
// on a program started as usual (screen, random source, table storage).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/crawler_state.h"
#include "app/crawler_step.h"
#include "machine/machine.h"
#include "runtime/screen.h"
#include "runtime/startup.h"

namespace {

constexpr std::int16_t MOST_CRAWLERS = 727;

// The main routine takes no arguments, so the benchmark's state is handed
// over here.
benchmark::State* currentBenchmark = nullptr;

void stepFrames() {
    benchmark::State& bench = *currentBenchmark;
    app::CrawlerStateScope scope;
    app::CrawlerState& state = scope.get();
    state.crawlerCount = static_cast<std::int16_t>(bench.range(0));
    app::createCrawlerState();
    rt::openGraphicsScreen(0);
    rt::clearScreen(0);
    app::placeCrawlers();
    app::colourCrawlers();
    for (auto _ : bench) {
        state.slot = static_cast<std::int16_t>((state.slot + 1) % app::TRAIL_SLOTS);
        for (std::int16_t c = 1; c <= state.crawlerCount; ++c) app::stepCrawler(c, state.slot);
    }
    const double steps = static_cast<double>(bench.iterations()) * state.crawlerCount;
    bench.SetItemsProcessed(static_cast<std::int64_t>(steps));
    // Seconds per step, shown with its SI prefix (n for nanoseconds).
    bench.counters["per_step"] = benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StepFrame(benchmark::State& bench) {
    machine::Machine m;
    currentBenchmark = &bench;
    const rt::RunResult result = rt::startUp(m, stepFrames);
    currentBenchmark = nullptr;
    if (result.runtimeErrorCode != 0) bench.SkipWithError("the program ended with a run-time error");
}

}  // namespace

BENCHMARK(BM_StepFrame)->Arg(MOST_CRAWLERS)->Arg(8)->Unit(benchmark::kMicrosecond);
