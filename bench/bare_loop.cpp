// The crawlers' arithmetic and drawing with nothing around them: no
// statement hook, no key poll, no checked arithmetic, no run time. The
// throughput run compares the whole program against this floor.
//
// Usage: crawlers_bare_loop CRAWLERS FRAMES  -> prints steps per second.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "machine/graphics.h"
#include "runtime/numbers.h"

namespace {

std::uint32_t state = 0x123456;

float next() {
    state = (16598013u * state + 12820163u) & 0xFFFFFF;
    return static_cast<float>(state) / 16777216.0f;
}

int draw(int lo, int hi) {
    return static_cast<int>(std::floor(next() * static_cast<float>(hi - lo + 1))) + lo;
}

}  // namespace

int main(int argc, char** argv) {
    const int crawlers = argc > 1 ? std::atoi(argv[1]) : 727;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 1000;
    constexpr int SLOTS = 45;
    const int rows = crawlers + 1;
    std::vector<std::int16_t> xs(rows * SLOTS), ys(rows * SLOTS), rs(rows * SLOTS), colours(rows);
    std::vector<float> headings(rows);
    machine::Graphics graphics;
    graphics.initialise();

    for (int c = 0; c < rows; ++c) {
        if (draw(0, 1) == 0) {
            xs[c] = static_cast<std::int16_t>(draw(0, 63) * 10 + 5);
            ys[c] = static_cast<std::int16_t>(draw(0, 1) * 390 + 5);
        } else {
            ys[c] = static_cast<std::int16_t>(draw(0, 39) * 10 + 5);
            xs[c] = static_cast<std::int16_t>(draw(0, 1) * 630 + 5);
        }
    }
    for (int c = 1; c < rows; ++c) colours[c] = static_cast<std::int16_t>(draw(1, 7) + draw(0, 1) * 8);

    const auto start = std::chrono::steady_clock::now();
    int slot = 0;
    for (int frame = 0; frame < frames; ++frame) {
        slot = (slot + 1) % SLOTS;
        const int oldestSlot = (slot + 1) % SLOTS, previousSlot = (slot + 44) % SLOTS;
        for (int c = 1; c < rows; ++c) {
            const int oldest = oldestSlot * rows + c, previous = previousSlot * rows + c, head = slot * rows + c;
            graphics.circle(xs[oldest], ys[oldest], std::abs(rs[oldest]), 0);
            const float heading = headings[c] + (draw(0, 1) == 0 ? -0.2f : 0.2f);
            const float growth = std::floor(next() + 0.05f);
            int r = static_cast<int>(std::nearbyint(static_cast<float>(rs[previous]) + growth));
            const int m = std::abs(r);
            if (r > 5) r = -5;
            if (m < 1) r = -((rs[previous] > 0) - (rs[previous] < 0));
            headings[c] = heading;
            const float length = static_cast<float>(m + 1);
            int x = static_cast<int>(std::nearbyint(static_cast<float>(xs[previous]) + length * rt::cosine(heading)));
            int y = static_cast<int>(std::nearbyint(static_cast<float>(ys[previous]) + length * rt::sine(heading)));
            if (x > 638 - m) { x = 638 - m; headings[c] = 3.14f - headings[c]; }
            if (y > 398 - m) { y = 398 - m; headings[c] = -headings[c]; }
            if (x < m + 1) { x = m + 1; headings[c] = 3.14f - headings[c]; }
            if (y < m + 1) { y = m + 1; headings[c] = -headings[c]; }
            xs[head] = static_cast<std::int16_t>(x);
            ys[head] = static_cast<std::int16_t>(y);
            rs[head] = static_cast<std::int16_t>(r);
            graphics.circle(x, y, std::abs(r), colours[c]);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double steps = static_cast<double>(crawlers) * frames;
    std::printf("bare loop: %d crawlers x %d frames in %.3f s: %.0f steps/s, %.1f frames/s\n", crawlers, frames,
                seconds, steps / seconds, frames / seconds);
    return 0;
}
