// The keyboard hook's rule for keys no trap claims, as one table.
#include <gtest/gtest.h>

#include <cstdint>

#include "machine/keyboard_bios.h"
#include "machine/scan_codes.h"
#include "runtime/key_decision.h"

namespace {

namespace scan = machine::scan;
using rt::KeyDecision;

// Shift-state bits, not keys. scan::SHIFT, scan::CTRL and scan::GRPH are the codes of the modifier
// keys themselves, and a row can hold both kinds: the paused SHIFT key row has scan::SHIFT as its
// code and SHIFT as its state.
constexpr std::uint8_t NONE = 0;
constexpr std::uint8_t CTRL = machine::SHIFT_STATE_CTRL;
constexpr std::uint8_t GRPH = machine::SHIFT_STATE_GRPH;
constexpr std::uint8_t SHIFT = machine::SHIFT_STATE_SHIFT;

// One call of decideKey with its four arguments and the decision it must return; what names the
// row in a failure message.
struct Row {
    const char* what;
    std::uint8_t code;
    std::uint8_t shiftState;
    bool paused;
    bool network;
    KeyDecision expected;
};

// Several rows differ in a single input to show that it matters. Adding GRPH to CTRL+S turns
// StartPause into Swallow, while adding SHIFT changes nothing. The network flag makes GRPH+CTRL+C
// behave like CTRL+C: left alone while running, ending the pause while paused. A new row belongs
// under the half that matches its paused value.
constexpr Row ROWS[] = {
    // Running: only CTRL+S and GRPH+CTRL+C are the hook's; the rest is for pollKey.
    {"letter", scan::A, NONE, false, false, KeyDecision::Leave},
    {"SHIFT+letter", scan::A, SHIFT, false, false, KeyDecision::Leave},
    {"CTRL+S", scan::S, CTRL, false, false, KeyDecision::StartPause},
    {"CTRL+SHIFT+S", scan::S, CTRL | SHIFT, false, false, KeyDecision::StartPause},
    {"S alone", scan::S, NONE, false, false, KeyDecision::Leave},
    {"GRPH+CTRL+S", scan::S, CTRL | GRPH, false, false, KeyDecision::Swallow},
    {"CTRL+C", scan::C, CTRL, false, false, KeyDecision::Leave},
    {"GRPH+CTRL+C", scan::C, CTRL | GRPH, false, false, KeyDecision::Swallow},
    {"GRPH+CTRL+C, network", scan::C, CTRL | GRPH, false, true, KeyDecision::Leave},
    {"INS", scan::INS, NONE, false, false, KeyDecision::Leave},
    {"SHIFT key", scan::SHIFT, NONE, false, false, KeyDecision::Leave},
    {"typed character", scan::INPUT_METHOD, NONE, false, false, KeyDecision::Leave},
    {"GRPH key", scan::GRPH, NONE, false, false, KeyDecision::Leave},
    // Paused: a further CTRL+S and the lock keys change nothing, SHIFT and
    // CTRL stay in the buffer, every other key ends the pause.
    {"paused: CTRL+S", scan::S, CTRL, true, false, KeyDecision::Swallow},
    {"paused: GRPH+CTRL+S", scan::S, CTRL | GRPH, true, false, KeyDecision::Swallow},
    {"paused: letter", scan::A, NONE, true, false, KeyDecision::EndPause},
    {"paused: S alone", scan::S, NONE, true, false, KeyDecision::EndPause},
    {"paused: ESC", scan::ESC, NONE, true, false, KeyDecision::EndPause},
    {"paused: typed character", scan::INPUT_METHOD, NONE, true, false, KeyDecision::EndPause},
    {"paused: f1", scan::F1, NONE, true, false, KeyDecision::EndPause},
    {"paused: CTRL+C", scan::C, CTRL, true, false, KeyDecision::EndPause},
    {"paused: GRPH+CTRL+C", scan::C, CTRL | GRPH, true, false, KeyDecision::Swallow},
    {"paused: GRPH+CTRL+C, network", scan::C, CTRL | GRPH, true, true, KeyDecision::EndPause},
    {"paused: INS", scan::INS, NONE, true, false, KeyDecision::Swallow},
    {"paused: CAPS", scan::CAPS, NONE, true, false, KeyDecision::Swallow},
    {"paused: KANA", scan::KANA, NONE, true, false, KeyDecision::Swallow},
    {"paused: GRPH key", scan::GRPH, GRPH, true, false, KeyDecision::Swallow},
    {"paused: SHIFT key", scan::SHIFT, SHIFT, true, false, KeyDecision::Leave},
    {"paused: CTRL key", scan::CTRL, CTRL, true, false, KeyDecision::Leave},
};

TEST(KeyDecision, Table) {
    // The pause is passed in as an argument, so no row depends on an earlier one having started
    // it, and the order of the rows is free. A failing row does not stop the others.
    for (const Row& row : ROWS) {
        EXPECT_EQ(rt::decideKey(row.code, row.shiftState, row.paused, row.network), row.expected) << row.what;
    }
}

}  // namespace
