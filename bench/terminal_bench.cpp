// What the terminal display costs: one frame's encoding, and the program
// run at the normal pace in a 200 x 60 terminal with the picture sent at
// most 60 times a second as the terminal front end sends it, in bytes a
// second and the encoders' share of a core. "whole" sends every frame
// whole, as before frames carried only what changed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/driver.h"
#include "host/cli/options.h"
#include "host/headless/headless.h"
#include "host/io/encoding.h"
#include "host/picture/live_picture.h"
#include "host/picture/picture.h"
#include "host/terminal/render/braille.h"
#include "host/terminal/render/kitty_graphics.h"
#include "host/terminal/render/sixel_graphics.h"
#include "host/terminal/terminal.h"
#include "machine/machine.h"
#include "runtime/startup.h"

namespace {

// Builds a fixed test picture of eight winding trails of 44 circles each on opaque black. The
// generator starts from the same state on each call, so every encoder is measured on identical
// pixels.
std::vector<std::uint32_t> crawlerPicture() {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(host::PICTURE_WIDTH) * host::PICTURE_HEIGHT, 0xFF000000u);
    static constexpr std::uint32_t COLOURS[] = {0xFF0000FFu, 0xFF00FF00u, 0xFF00FFFFu, 0xFFFF0000u,
                                                0xFFFF00FFu, 0xFFFFFF00u, 0xFFFFFFFFu, 0xFF0000AAu};
    std::uint32_t state = 1;
    for (int crawler = 0; crawler < 8; ++crawler) {
        state = state * 1103515245u + 12345u;
        // Starts fall within 40 to 599 across and 40 to 359 down. The first state, 1103527590,
        // gives 334 and 198 after the remainders, so the first trail starts at (374, 238).
        double x = 40 + (state >> 8) % 560, y = 40 + (state >> 16) % 320, heading = crawler;
        for (int circle = 0; circle < 44; ++circle) {
            const int r = 1 + circle % 5;
            // 64 steps of 0.0982 radians make about 6.285, one full turn.
            for (int a = 0; a < 64; ++a) {
                const int px = static_cast<int>(std::lround(x + r * std::cos(a * 0.0982)));
                const int py = static_cast<int>(std::lround(y + r * std::sin(a * 0.0982)));
                // A trail can move up to 3 pixels a circle, 132 in all, which is more than the
                // 40-pixel margin, so points off the picture must be dropped before they index the
                // vector.
                if (px >= 0 && px < 640 && py >= 0 && py < 400)
                    p[static_cast<std::size_t>(py) * 640 + px] = COLOURS[crawler];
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
        // Nothing is carried over between passes and the picture never changes, so the size kept
        // from the last pass stands for all of them.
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
        // A new encoder each pass has no earlier frame to compare with, so this times a whole
        // frame, not an update.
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
        // Turning the colours into indexes is part of the timed work, along with the sixel
        // encoding itself.
        const std::string frame = host::encodeSixelFrame(host::indexPicture(picture, {}), 640, 400, 0, 0);
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    bench.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(sixelFrame)->Unit(benchmark::kMillisecond);

// The run: the program headless on its emulated clock at the normal pace;
// at each frame's start, at most 60 a second, the picture goes through one
// encoder, as the terminal sends it. Counted from the fifth second to the
// tenth, once the crawlers are all out.
enum class Mode { Braille, Kitty, Sixel };
constexpr const char* RUN_KEYS = "@10:STOP";
constexpr std::int64_t COUNT_FROM_NS = 5'000'000'000;

// A headless front end that encodes frames as a terminal would but only adds up their size and
// cost. Emulated time decides which frames are sent and counted, while real time measures the
// encoding.
class StreamHost : public host::HeadlessFrontEnd {
public:
    StreamHost(const host::Options& options, Mode mode, bool whole)
        : HeadlessFrontEnd(options),
          mode_(mode),
          whole_(whole),
          argb_(static_cast<std::size_t>(host::PICTURE_WIDTH) * host::PICTURE_HEIGHT) {}

    // These totals grow only inside the counted window, and terminalStream reads them once the
    // program has ended.
    std::uint64_t bytes = 0;
    std::int64_t encodeNs = 0;
    int frames = 0;

private:
    void onFrameStarting(machine::Machine& machine, std::int32_t) override {
        const std::int64_t now = machine.clock.emulatedNs();
        if (now - lastFrameNs_ < host::TERMINAL_FRAME_INTERVAL_NS) return;
        // An unchanged picture returns before lastFrameNs_ is set, so the next change can go out
        // at once instead of waiting another interval.
        if (host::pictureGeneration(machine) == generation_) return;
        generation_ = host::pictureGeneration(machine);
        lastFrameNs_ = now;
        // The clock starts before the switch, so composing the picture counts towards the encoding
        // time as well.
        const auto start = std::chrono::steady_clock::now();
        std::string out;
        switch (mode_) {
            case Mode::Braille:
                // Forgetting the previous frame makes the encoder send everything again, which is
                // all that the whole variants do differently.
                if (whole_) braille_.forget();
                host::composeGraphics(machine, argb_);
                out = braille_.frame(argb_, AREA, host::ColourDepth::TrueColour, {});
                break;
            case Mode::Kitty:
                if (whole_) kitty_.forget();
                // The update has to come first, because the pixels and the composed rows passed to
                // the encoder both describe its result.
                live_.update(machine);
                out = kitty_.frame(live_.argb(), AREA, live_.rowsComposed());
                break;
            case Mode::Sixel:
                if (whole_) sixel_.forget();
                live_.update(machine);
                out = sixel_.frame(live_.argb(), SIXEL, live_.rowsComposed());
                break;
        }
        // Earlier frames are still encoded, so that the encoder's memory of the last picture is up
        // to date when counting begins; only their totals are left out.
        if (now < COUNT_FROM_NS) return;
        encodeNs +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        bytes += out.size();
        ++frames;
    }

    // 200 x 60 cells; xterm's 6 x 13 pixels a cell for sixel.
    static inline const host::CellArea AREA = host::fitPictureInCells({200, 60, 0, 0}, 4.0 / 3.0);
    static inline const host::SixelLayout SIXEL = host::fitSixel({200, 60, 1200, 780}, host::Aspect::FourThree);
    Mode mode_;
    bool whole_;
    std::vector<std::uint32_t> argb_;
    // One interval before zero, so that a frame at time 0 already passes the rate limit.
    std::int64_t lastFrameNs_ = -host::TERMINAL_FRAME_INTERVAL_NS;
    std::uint64_t generation_ = 0;
    host::BrailleEncoder braille_;
    host::KittyEncoder kitty_;
    host::SixelEncoder sixel_;
    host::LivePicture live_;
};

// Runs the whole program once per iteration on a new machine and host, then turns the host's
// totals into rates.
void terminalStream(benchmark::State& bench, Mode mode, bool whole) {
    const int crawlers = static_cast<int>(bench.range(0));
    for (auto _ : bench) {
        host::Options options;
        options.keys = RUN_KEYS;
        machine::Machine machine;
        // The crawler count goes in as command-line text, so the program reads it the way it reads
        // a user's argument.
        machine.setCommandTail(host::commandTailFromArguments({std::to_string(crawlers)}));
        StreamHost terminal(options, mode, whole);
        machine.attachHost(&terminal);
        machine.clock.start(machine::Clock::Source::Emulated, 12LL * 3600 * 1'000'000'000, 0);
        rt::startUp(machine, app::crawlersMain);
        // The host is destroyed before the machine, being declared after it, so it is detached
        // first to leave no dangling pointer.
        machine.attachHost(nullptr);
        // Only emulated time after the fifth second counts: a run that ends at 10 s gives 5
        // seconds.
        const double seconds = static_cast<double>(machine.clock.emulatedNs() - COUNT_FROM_NS) / 1e9;
        bench.counters["KB_per_s"] = static_cast<double>(terminal.bytes) / 1000 / seconds;
        bench.counters["frames_per_s"] = terminal.frames / seconds;
        // Real encoding time over emulated time: 0.25 s of encoding in 5 s is 5 per cent of a
        // core.
        bench.counters["encode_core_%"] = 100.0 * static_cast<double>(terminal.encodeNs) / 1e9 / seconds;
    }
}
// One iteration is enough, since a run already averages over seconds of frames, and a further one
// would overwrite the counters. The arguments compare a light load with 727 crawlers.
BENCHMARK_CAPTURE(terminalStream, braille, Mode::Braille, false)
    ->Arg(8)
    ->Arg(727)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Set against the variant without "whole", this shows how many bytes and how much time sending
// only the changes saves.
BENCHMARK_CAPTURE(terminalStream, braille_whole, Mode::Braille, true)
    ->Arg(8)
    ->Arg(727)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(terminalStream, kitty, Mode::Kitty, false)
    ->Arg(8)
    ->Arg(727)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(terminalStream, kitty_whole, Mode::Kitty, true)
    ->Arg(8)
    ->Arg(727)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(terminalStream, sixel, Mode::Sixel, false)
    ->Arg(8)
    ->Arg(727)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(terminalStream, sixel_whole, Mode::Sixel, true)
    ->Arg(8)
    ->Arg(727)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
