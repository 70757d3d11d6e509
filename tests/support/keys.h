#pragma once
// Key presses for tests, by scan code and the shift keys held.

#include <cstdint>

#include "machine/keyboard_bios.h"
#include "machine/scan_codes.h"

namespace testing_support {

inline machine::KeyPress key(std::uint8_t code, bool shift = false, bool ctrl = false, bool grph = false) {
    machine::KeyPress press;
    press.scan = code;
    press.shift = shift;
    press.ctrl = ctrl;
    press.grph = grph;
    return press;
}

// One byte of a character an input method hands over.
inline machine::KeyPress typedByte(std::uint8_t byte) {
    machine::KeyPress press;
    press.scan = machine::scan::INPUT_METHOD;
    press.character = byte;
    return press;
}

}  // namespace testing_support
