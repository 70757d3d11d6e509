// What one terminal frame costs to encode, and how many bytes it makes, for
// a screen like the demo's: 8 crawlers of 44 circles on black.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/terminal/render/braille.h"
#include "host/terminal/render/kitty_graphics.h"
#include "host/picture/picture.h"
#include "host/terminal/render/sixel_graphics.h"

namespace {

std::vector<std::uint32_t> crawlerPicture() {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(host::PICTURE_WIDTH) * host::PICTURE_HEIGHT, 0xFF000000u);
    static constexpr std::uint32_t COLOURS[] = {0xFF0000FFu, 0xFF00FF00u, 0xFF00FFFFu, 0xFFFF0000u,
                                                0xFFFF00FFu, 0xFFFFFF00u, 0xFFFFFFFFu, 0xFF0000AAu};
    std::uint32_t state = 1;
    for (int crawler = 0; crawler < 8; ++crawler) {
        state = state * 1103515245u + 12345u;
        double x = 40 + (state >> 8) % 560, y = 40 + (state >> 16) % 320, heading = crawler;
        for (int circle = 0; circle < 44; ++circle) {
            const int r = 1 + circle % 5;
            for (int a = 0; a < 64; ++a) {
                const int px = static_cast<int>(std::lround(x + r * std::cos(a * 0.0982)));
                const int py = static_cast<int>(std::lround(y + r * std::sin(a * 0.0982)));
                if (px >= 0 && px < 640 && py >= 0 && py < 400) p[static_cast<std::size_t>(py) * 640 + px] = COLOURS[crawler];
            }
            state = state * 1103515245u + 12345u;
            heading += (state & 0x10000) ? 0.2 : -0.2;
            x += 3 * std::cos(heading);
            y += 3 * std::sin(heading);
        }
    }
    return p;
}

void brailleFrame(benchmark::State& bench) {
    const auto picture = crawlerPicture();
    const host::CellArea area{0, 0, static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1))};
    std::size_t bytes = 0;
    for (auto _ : bench) {
        const std::string frame = host::renderBraille(picture, area, host::ColourDepth::TrueColour, {});
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    bench.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(brailleFrame)->Args({64, 24})->Args({133, 50})->Unit(benchmark::kMillisecond);

void kittyFrame(benchmark::State& bench) {
    const auto picture = crawlerPicture();
    std::size_t bytes = 0;
    for (auto _ : bench) {
        host::KittyEncoder encoder;
        const std::string frame = encoder.frame(picture, host::CellArea{0, 0, 100, 37});
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    bench.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(kittyFrame)->Unit(benchmark::kMillisecond);

void sixelFrame(benchmark::State& bench) {
    const auto picture = crawlerPicture();
    std::size_t bytes = 0;
    for (auto _ : bench) {
        const std::string frame = host::encodeSixelFrame(host::indexPicture(picture, {}), 640, 400, 0, 0);
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    bench.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(sixelFrame)->Unit(benchmark::kMillisecond);

}  // namespace
