#pragma once
// The random source's generator, worked by the tests themselves, so that a
// test can say which values the program will draw next or set the state
// that makes it draw the values it needs.

#include <cmath>
#include <cstdint>

#include "runtime/numbers.h"

namespace testing_support {

inline constexpr std::uint32_t RANDOM_MASK = 0xFFFFFF;
inline constexpr std::uint32_t RANDOM_SPAN = 1u << 24;
// The smallest state whose value, plus 0.05 in single precision, reaches 1.
inline constexpr std::uint32_t FIRST_GROWTH_STATE = 15938355;

constexpr std::uint32_t nextRandomState(std::uint32_t state) {
    return static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(rt::RANDOM_MULTIPLIER) * state + rt::RANDOM_INCREMENT) & RANDOM_MASK);
}

constexpr std::uint32_t advanceRandomState(std::uint32_t state, int draws) {
    for (int i = 0; i < draws; ++i) state = nextRandomState(state);
    return state;
}

// The multiplier is odd, so the step can be undone: Newton's iteration for
// the inverse modulo 2^32 doubles the correct bits each round.
constexpr std::uint32_t inverseMultiplier() {
    std::uint32_t inverse = rt::RANDOM_MULTIPLIER;
    for (int i = 0; i < 5; ++i) inverse *= 2u - rt::RANDOM_MULTIPLIER * inverse;
    return inverse;
}
static_assert(((rt::RANDOM_MULTIPLIER * inverseMultiplier()) & RANDOM_MASK) == 1);

// The state from which the next draw lands on `state`.
constexpr std::uint32_t stateBefore(std::uint32_t state) {
    return ((state - rt::RANDOM_INCREMENT) * inverseMultiplier()) & RANDOM_MASK;
}
static_assert(nextRandomState(stateBefore(12345)) == 12345);

// What a draw that lands on `state` returns, and what randomInt(lo, hi) makes
// of it: the product rounded to single, floored, plus lo.
inline float valueOfState(std::uint32_t state) { return static_cast<float>(state) / static_cast<float>(RANDOM_SPAN); }
inline int randomIntOfState(std::uint32_t state, int lo, int hi) {
    const float product = valueOfState(state) * static_cast<float>(hi - lo + 1);
    return static_cast<int>(std::floor(product)) + lo;
}

// A state to set so that a crawler step's two draws give the turn (0: -0.2,
// 1: +0.2) and the growth asked for. Searches forward from `from`.
inline std::uint32_t stateForStep(int turn, bool grow, std::uint32_t from = 1) {
    for (std::uint32_t first = from & RANDOM_MASK;; first = (first + 1) & RANDOM_MASK) {
        const std::uint32_t second = nextRandomState(first);
        if ((first >= RANDOM_SPAN / 2) == (turn == 1) && (second >= FIRST_GROWTH_STATE) == grow)
            return stateBefore(first);
    }
}

}  // namespace testing_support
