// The keyboard hardware and the keyboard BIOS's own interrupt handler.
#include "machine/machine.h"

namespace machine {

void Machine::pressKey(const KeyPress& press) {
    keyboard.shiftState = static_cast<std::uint8_t>((press.grph ? SHIFT_STATE_GRPH : 0) |
                                                    (press.ctrl ? SHIFT_STATE_CTRL : 0));
    raiseInterrupt(press.scan == SCAN_STOP ? VECTOR_STOP_KEY : VECTOR_KEYBOARD);
}

}  // namespace machine
