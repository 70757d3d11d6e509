#pragma once
// What the keyboard hook does with a key that no trap claimed: the CTRL+S
// pause, the CTRL+C rule and the keys that do or do not end a pause. Pure,
// so the whole rule can be read and tested as one table; the hook carries
// out the answer.

#include <cstdint>

namespace rt {

enum class KeyDecision {
    Leave,       // stays in the buffer: for pollKey, or (SHIFT, CTRL) the pause goes on
    Swallow,     // taken out of the buffer; nothing else happens
    StartPause,  // taken out; the program pauses at the next statement boundary
    EndPause,    // taken out; the pause ends
};

// `code` is the scan code as the hook reads it (bit 7 already cleared while
// paused); `shiftState` the BIOS shift-key byte noted before the key came.
KeyDecision decideKey(std::uint8_t code, std::uint8_t shiftState, bool paused, bool networkInstalled);

}  // namespace rt
