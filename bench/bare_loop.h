#pragma once
// The crawlers' arithmetic and drawing with nothing around them: no
// statement hook, no key poll, no checked arithmetic, no run time. The
// throughput run compares the whole program against this floor.
//
// It does the same observable work as the program run headless with STOP
// pressed as its last frame starts (--keys=FRAMES:STOP): the same random
// sequence, seeded from the same clock reading; the same single-precision
// steps; the same pixels; and the same emulated time, counted as the
// program's statements, the 5,000 counts of the delay loop and the STOP
// handler included, so the time limit ends it at the same frame too. The
// tests compare it with the program step by step.

#include <cmath>
#include <cstdint>
#include <vector>

#include "machine/clock.h"
#include "machine/graphics.h"
#include "runtime/numbers.h"

namespace bare {

inline constexpr int SLOTS = 45;
inline constexpr std::int64_t STATEMENT_NS = 3'800;
inline constexpr int DELAY_COUNT = 5000;
inline constexpr float TIME_LIMIT_SECONDS = 180.0f;

struct Run {
    int crawlers = 727;
    int frames = 1000;              // STOP goes down as the last one starts
    std::int64_t startOfDayNs = 0;  // --clock
    // The emulated time spent before the program's first statement.
    std::int64_t entryNs = 0;
};

struct Result {
    int frames = 0;               // frames run, the last one included
    std::int64_t emulatedNs = 0;  // at the end of the last frame
};

// What each step left, as the trace writes it.
struct Step {
    int frame, crawler, slot, x, y, r;
    float heading;
};

namespace detail {

struct Random {
    std::uint32_t state;
    float next() {
        state = (16598013u * state + 12820163u) & 0xFFFFFF;
        return static_cast<float>(state) * 0x1p-24f;
    }
    int draw(int lo, int hi) { return static_cast<int>(std::floor(next() * static_cast<float>(hi - lo + 1))) + lo; }
};

// The program's clock reading in seconds after `statements` statements.
inline float clockSeconds(const Run& run, std::int64_t statements) {
    const std::int64_t ofDay = (run.startOfDayNs + run.entryNs + statements * STATEMENT_NS) % machine::NS_PER_DAY;
    return static_cast<float>(static_cast<std::int32_t>(ofDay / 10'000'000)) / 100.0f;
}

}  // namespace detail

// Runs the frames on `graphics` (initialised), calling onFrame(frame,
// emulatedNs) as each frame starts and onStep(Step) after each step.
template <typename OnFrame, typename OnStep>
Result runBareLoop(const Run& run, machine::Graphics& graphics, OnFrame onFrame, OnStep onStep) {
    const int crawlers = run.crawlers, rows = crawlers + 1;
    std::vector<std::int16_t> xs(rows * SLOTS), ys(rows * SLOTS), rs(rows * SLOTS), colours(rows);
    std::vector<float> headings(rows);

    // The set-up: the seed from the clock at the first statement, then the
    // placement (6 statements a row) and the colours (3 a crawler).
    const double seed = static_cast<double>(detail::clockSeconds(run, 1));
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof seed);
    __builtin_memcpy(&bits, &seed, sizeof bits);
    detail::Random random{(rt::RANDOM_START_STATE & 0xFF) |
                          static_cast<std::uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFF) << 8};
    for (int c = 0; c < rows; ++c) {
        if (random.draw(0, 1) == 0) {
            xs[c] = static_cast<std::int16_t>(random.draw(0, 63) * 10 + 5);
            ys[c] = static_cast<std::int16_t>(random.draw(0, 1) * 390 + 5);
        } else {
            ys[c] = static_cast<std::int16_t>(random.draw(0, 39) * 10 + 5);
            xs[c] = static_cast<std::int16_t>(random.draw(0, 1) * 630 + 5);
        }
    }
    for (int c = 1; c < rows; ++c) colours[c] = static_cast<std::int16_t>(random.draw(1, 7) + random.draw(0, 1) * 8);
    std::int64_t statements = 11 + 1 + 6 * rows + 1 + 3 * crawlers;
    const float startTime = std::nearbyint(detail::clockSeconds(run, statements));

    Result result;
    int slot = 0;
    for (int frame = 1;; ++frame) {
        onFrame(frame, run.entryNs + statements * STATEMENT_NS);
        const bool stopped = frame == run.frames;
        // The STOP handler's two statements; the frame's own three.
        statements += (stopped ? 2 : 0) + 3;
        slot = (slot + 1) % SLOTS;
        const int oldestSlot = (slot + 1) % SLOTS, previousSlot = (slot + SLOTS - 1) % SLOTS;
        for (int c = 1; c < rows; ++c) {
            const int oldest = oldestSlot * rows + c, previous = previousSlot * rows + c, head = slot * rows + c;
            // The key poll's two statements and the step's 17, and one for
            // each branch taken.
            int taken = 2 + 17;
            graphics.circle(xs[oldest], ys[oldest], std::abs(rs[oldest]), 0);
            const float heading = headings[c] + (random.draw(0, 1) == 0 ? -0.2f : 0.2f);
            const float growth = std::floor(random.next() + 0.05f);
            int r = static_cast<int>(std::nearbyint(static_cast<float>(rs[previous]) + growth));
            const int m = std::abs(r);
            if (r > 5) {
                r = -5;
                ++taken;
            }
            if (m < 1) {
                r = -((rs[previous] > 0) - (rs[previous] < 0));
                ++taken;
            }
            headings[c] = heading;
            const float length = static_cast<float>(m + 1);
            int x = static_cast<int>(std::nearbyint(static_cast<float>(xs[previous]) + length * rt::cosine(heading)));
            int y = static_cast<int>(std::nearbyint(static_cast<float>(ys[previous]) + length * rt::sine(heading)));
            if (x > 638 - m) {
                x = 638 - m;
                headings[c] = 3.14f - headings[c];
                ++taken;
            }
            if (y > 398 - m) {
                y = 398 - m;
                headings[c] = -headings[c];
                ++taken;
            }
            if (x < m + 1) {
                x = m + 1;
                headings[c] = 3.14f - headings[c];
                ++taken;
            }
            if (y < m + 1) {
                y = m + 1;
                headings[c] = -headings[c];
                ++taken;
            }
            xs[head] = static_cast<std::int16_t>(x);
            ys[head] = static_cast<std::int16_t>(y);
            rs[head] = static_cast<std::int16_t>(r);
            graphics.circle(x, y, std::abs(r), colours[c]);
            statements += taken;
            onStep(Step{frame, c, slot, x, y, r, headings[c]});
        }
        // The delay loop, then the time limit's test (and its branch) and
        // the loop's end.
        statements += DELAY_COUNT + 1;
        const bool timeUp = detail::clockSeconds(run, statements) - startTime > TIME_LIMIT_SECONDS;
        statements += (timeUp ? 1 : 0) + 1;
        if (stopped || timeUp) {
            result.frames = frame;
            result.emulatedNs = run.entryNs + statements * STATEMENT_NS;
            return result;
        }
    }
}

}  // namespace bare
