// The numeric services of the crawler step's inner loop.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/random_int.h"
#include "machine/machine.h"
#include "runtime/numbers.h"
#include "runtime/session.h"

namespace {

constexpr std::size_t SAMPLES = 4096;  // a power of two, for the index mask

// Headings as crawlers make them: a walk of turns of 0.2 to either side.
std::vector<float> headings() {
    std::vector<float> out(SAMPLES);
    float heading = 0.0f;
    std::uint32_t state = 12345;
    for (float& h : out) {
        state = state * 1103515245u + 12345u;
        heading += (state & 0x10000) ? 0.2f : -0.2f;
        h = heading;
    }
    return out;
}

void randomValueBench(benchmark::State& bench) {
    machine::Machine m;
    rt::SessionScope scope(m);
    for (auto _ : bench) benchmark::DoNotOptimize(rt::randomValue());
}
BENCHMARK(randomValueBench);

void randomIntBench(benchmark::State& bench) {
    machine::Machine m;
    rt::SessionScope scope(m);
    const auto hi = static_cast<std::int16_t>(bench.range(0));
    for (auto _ : bench) benchmark::DoNotOptimize(app::randomInt(0, hi));
}
BENCHMARK(randomIntBench)->Arg(1)->Arg(39);

void roundToIntBench(benchmark::State& bench) {
    std::vector<float> values(SAMPLES);
    for (std::size_t i = 0; i < SAMPLES; ++i) values[i] = static_cast<float>(i) * 7.25f - 14000.0f;
    std::size_t i = 0;
    for (auto _ : bench) benchmark::DoNotOptimize(rt::roundToInt(values[i++ & (SAMPLES - 1)]));
}
BENCHMARK(roundToIntBench);

// One heading, both functions, as the crawler step takes them.
void sineAndCosineBench(benchmark::State& bench) {
    const std::vector<float> angles = headings();
    std::size_t i = 0;
    for (auto _ : bench) {
        const float heading = angles[i++ & (SAMPLES - 1)];
        benchmark::DoNotOptimize(rt::cosine(heading));
        benchmark::DoNotOptimize(rt::sine(heading));
    }
}
BENCHMARK(sineAndCosineBench);

// A different angle every call: the cost of one reduction and evaluation.
void sineBench(benchmark::State& bench) {
    const std::vector<float> angles = headings();
    std::size_t i = 0;
    for (auto _ : bench) benchmark::DoNotOptimize(rt::sine(angles[i++ & (SAMPLES - 1)]));
}
BENCHMARK(sineBench);

}  // namespace
