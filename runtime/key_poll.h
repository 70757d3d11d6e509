#pragma once
// The key poll: the next waiting key, never waiting, and the comparison the
// program applies to its answer.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "runtime/session.h"
#include "runtime/text.h"

namespace rt {

// The key poll once it found something may be waiting.
Text pollKeyReading();

// The next waiting key as a text of 0, 1 or 2 bytes; never waits. The
// program polls before every crawler's step and almost always finds
// nothing: inline, that answer is a few loads and an empty text the
// comparison below folds away.
inline bool keyPollFindsNothing(const Session& s) {
    return !s.startup.inputRedirected && !s.machine.consoleInputWaiting();
}
inline Text pollKey() {
    if (keyPollFindsNothing(session())) [[likely]]
        return Text();
    return pollKeyReading();
}

// Whether the key poll's answer differs from the empty text (what the
// program asks before every step), the same poll with no text made for the
// common empty answer.
inline bool pollKeyGivesAKey(const Session& s) {
    if (keyPollFindsNothing(s)) [[likely]]
        return false;
    return !pollKeyReading().empty();
}
// Unsigned bytes over the shorter length, then the shorter is less.
// Negative, zero or positive. Inline: the program compares every poll's
// answer.
inline int compareText(const Text& a, const Text& b) {
    const std::size_t shorter = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < shorter; ++i) {
        const auto x = static_cast<std::uint8_t>(a[i]);
        const auto y = static_cast<std::uint8_t>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace rt
