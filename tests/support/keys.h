#pragma once
// Key presses for tests, by scan code and the shift keys held.

#include <cstdint>

#include "machine/keyboard.h"

namespace testing_support {

inline machine::KeyPress key(std::uint8_t code, bool shift = false, bool ctrl = false, bool grph = false) {
    machine::KeyPress press;
    press.scan = code;
    press.shift = shift;
    press.ctrl = ctrl;
    press.grph = grph;
    return press;
}

}  // namespace testing_support
