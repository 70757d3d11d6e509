// The keyboard hardware and the keyboard BIOS's own interrupt routines.
#include <optional>

#include "machine/key_characters.h"
#include "machine/machine.h"
#include "machine/scan_codes.h"

namespace machine {

namespace {

// INT 09h as the ROM has it: read the key from the keyboard's port and keep
// its character and scan code in the buffer (a full buffer drops it).
void romKeyboardInterrupt(Machine& m) {
    std::optional<KeyEntry> entry = biosKeyEntry(m.keyboard.port, m.keyboard.shiftState);
    if (!entry) return;
    if (entry->scan == scan::INPUT_METHOD) entry->character = m.keyboard.portCharacter;
    m.keyboard.store(*entry);
}

// INT 06h as the ROM has it. Under MS-DOS the STOP key's break handling
// belongs to the console, which this machine does not model: nothing.
void romStopInterrupt(Machine&) {}

}  // namespace

std::uint8_t shiftStateOf(const KeyPress& press) {
    return static_cast<std::uint8_t>((press.shift ? SHIFT_STATE_SHIFT : 0) | (press.caps ? SHIFT_STATE_CAPS : 0) |
                                     (press.kana ? SHIFT_STATE_KANA : 0) | (press.grph ? SHIFT_STATE_GRPH : 0) |
                                     (press.ctrl ? SHIFT_STATE_CTRL : 0));
}

InterruptVectors romInterruptVectors() {
    InterruptVectors vectors;
    vectors.set(VECTOR_KEYBOARD, romKeyboardInterrupt);
    vectors.set(VECTOR_STOP_KEY, romStopInterrupt);
    return vectors;
}

void Machine::pressKey(const KeyPress& press) {
    if (interruptHold_ > 0) {
        // The keyboard controller keeps the key until interrupts are let in
        // again; more than a buffer's worth while held are lost.
        if (heldCount_ < static_cast<int>(heldPresses_.size())) heldPresses_[heldCount_++] = press;
        return;
    }
    keyboard.shiftState = shiftStateOf(press);
    keyboard.port = press.scan;
    keyboard.portCharacter = press.character;
    raiseInterrupt(press.scan == scan::STOP ? VECTOR_STOP_KEY : VECTOR_KEYBOARD);
}

void Machine::releaseInterrupts() {
    if (interruptHold_ > 0 && --interruptHold_ > 0) return;
    const int held = heldCount_;
    heldCount_ = 0;
    for (int i = 0; i < held; ++i) pressKey(heldPresses_[i]);
}

}  // namespace machine
