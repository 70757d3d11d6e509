// The bare loop on its own, timed: the floor of the throughput run.
//
// Usage: crawlers_bare_loop CRAWLERS FRAMES [HH:MM:SS]
//   -> the steps per second, and the emulated time the frames account for
//      (the program's, run with --clock=HH:MM:SS --keys=FRAMES:STOP).

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bare_loop.h"

int main(int argc, char** argv) {
    bare::Run run;
    run.crawlers = argc > 1 ? std::atoi(argv[1]) : 727;
    run.frames = argc > 2 ? std::atoi(argv[2]) : 1000;
    int hours = 23, minutes = 58, seconds = 0;
    if (argc > 3 && std::sscanf(argv[3], "%d:%d:%d", &hours, &minutes, &seconds) != 3) {
        std::fprintf(stderr, "crawlers_bare_loop: the clock is HH:MM:SS\n");
        return 2;
    }
    if (run.crawlers < 1 || run.crawlers > 727 || run.frames < 1) {
        std::fprintf(stderr, "crawlers_bare_loop: CRAWLERS is 1 to 727, FRAMES at least 1\n");
        return 2;
    }
    run.startOfDayNs = ((hours * 60LL + minutes) * 60 + seconds) * 1'000'000'000LL;
    machine::Graphics graphics;
    graphics.initialise();

    const auto start = std::chrono::steady_clock::now();
    const bare::Result result = bare::runBareLoop(
        run, graphics, [](int, std::int64_t) {}, [](const bare::Step&) {});
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double steps = static_cast<double>(run.crawlers) * result.frames;
    std::printf("bare loop: %d crawlers x %d frames in %.3f s: %.0f steps/s, %.1f frames/s, %.3f s emulated\n",
                run.crawlers, result.frames, wall, steps / wall, result.frames / wall, result.emulatedNs / 1e9);
    return 0;
}
