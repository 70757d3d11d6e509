/*
 * Maps a key, the shift state and two flags to an action without touching any state; CTRL+S and
 * CTRL+GRPH+C are settled before the pause rules.
 */
#include "runtime/key_decision.h"

#include "machine/keyboard_bios.h"
#include "machine/scan_codes.h"

namespace rt {

KeyDecision decideKey(std::uint8_t code, std::uint8_t shiftState, bool paused, bool networkInstalled) {
    namespace scan = machine::scan;
    const bool ctrl = (shiftState & machine::SHIFT_STATE_CTRL) != 0;
    const bool grph = (shiftState & machine::SHIFT_STATE_GRPH) != 0;
    // Groups as (grph || paused), so CTRL+S never ends a pause, and with GRPH held it does not
    // start one.
    if (ctrl && code == scan::S) return grph || paused ? KeyDecision::Swallow : KeyDecision::StartPause;
    if (ctrl && code == scan::C && grph && !networkInstalled) return KeyDecision::Swallow;
    if (!paused) return KeyDecision::Leave;
    switch (code) {
        case scan::INS:
        case scan::CAPS:
        case scan::KANA:
        case scan::GRPH: return KeyDecision::Swallow;
        case scan::SHIFT:
        case scan::CTRL: return KeyDecision::Leave;
        default: return KeyDecision::EndPause;
    }
}

}  // namespace rt
