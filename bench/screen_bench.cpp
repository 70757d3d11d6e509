// The screen's hot paths: one circle drawn and erased through the graphics
// vectors, and composing the picture a front end presents.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/picture/picture.h"
#include "machine/machine.h"
#include "runtime/screen.h"
#include "runtime/startup.h"

namespace {

// The main routine given to startUp takes no arguments, so the benchmark's state reaches it
// through this pointer, which must be set before the program starts.
benchmark::State* currentBenchmark = nullptr;

void drawAndErase() {
    benchmark::State& bench = *currentBenchmark;
    rt::openGraphicsScreen(0);
    rt::clearScreen(0);
    std::int16_t x = 6;
    for (auto _ : bench) {
        const float radius = static_cast<float>(x % 6);
        rt::drawCircle(x, 200, radius, 9);
        rt::drawCircle(x, 200, radius, 0);
        // The centre runs from 6 to 633 and starts over, while the radius cycles from 0 to 5, so
        // even the widest circle stays inside a 640-pixel row.
        x = static_cast<std::int16_t>(x < 633 ? x + 1 : 6);
    }
    // Each pass draws two circles, one in colour 9 and one in 0 over it, so the rate is per
    // circle.
    bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations()) * 2);
}

void BM_DrawCircle(benchmark::State& state) {
    currentBenchmark = &state;
    machine::Machine m;
    rt::startUp(m, drawAndErase);
}
BENCHMARK(BM_DrawCircle);

void BM_ComposePicture(benchmark::State& state) {
    machine::Machine m;
    m.textScreen.setGraphicsDisplayed(true);
    // Centres run from 10 to 607, and colours from 1 to 15, never the 0 that drawAndErase erases
    // with.
    for (int i = 0; i < 200; ++i) m.graphics.circle(10 + i * 3, 200, 5, 1 + i % 15);
    for (const char ch : std::string_view("message text on the text layer"))
        m.consoleOutput(static_cast<std::uint8_t>(ch));
    std::vector<std::uint32_t> argb(host::PICTURE_WIDTH * host::PICTURE_HEIGHT);
    for (auto _ : state) {
        host::composePicture(m, argb);
        benchmark::DoNotOptimize(argb.data());
    }
}
BENCHMARK(BM_ComposePicture);

}  // namespace
