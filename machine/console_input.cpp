#include "machine/console_input.h"

#include <optional>

#include "machine/machine.h"

namespace machine {

bool ConsoleInput::next(Keyboard& keyboard, const FunctionKeyTable& keys, std::uint8_t& byte) {
    while (position_ == length_) {
        KeyEntry entry;
        if (!keyboard.take(entry)) return false;
        const std::optional<FunctionKeySlot> slot = functionKeySlot(entry.scan);
        if (!slot) {
            byte = entry.character;
            return true;
        }
        position_ = length_ = 0;
        for (std::size_t i = 0; i < slot->length && keys[slot->offset + i] != 0; ++i) {
            pending_[length_++] = keys[slot->offset + i];
        }
        // A key with an empty entry gives the BIOS's own code, if it has one.
        if (length_ == 0 && entry.character != 0) {
            byte = entry.character;
            return true;
        }
    }
    byte = pending_[position_++];
    return true;
}

bool Machine::consoleInputNoWait(std::uint8_t& byte) { return consoleInput_.next(keyboard, functionKeys_, byte); }

bool Machine::consoleInputWait(std::uint8_t& byte) {
    while (!consoleInput_.next(keyboard, functionKeys_, byte)) {
        if (quitRequested_ || !waitForKeyStep()) return false;
    }
    return true;
}

bool Machine::waitForKeyStep() {
    if (!host_) return false;
    if (clock.source() == Clock::Source::Emulated) {
        clock.advance(KEY_WAIT_STEP_NS);
        return host_->waitForInput(*this, KEY_WAIT_STEP_NS);
    }
    // On the wall clock the emulated time follows the time really waited, at
    // the pace the front end keeps, so that scripted keys due later still
    // come and the pace is not thrown out of step by the wait.
    const std::int64_t before = host_->monotonicNs();
    const bool more = host_->waitForInput(*this, WALL_KEY_WAIT_STEP_NS);
    const double waitedNs = static_cast<double>(host_->monotonicNs() - before);
    const double factor = clock.paceFactor() > 0.0 ? clock.paceFactor() : 1.0;
    clock.advance(static_cast<std::int64_t>(waitedNs * factor));
    return more;
}

}  // namespace machine
