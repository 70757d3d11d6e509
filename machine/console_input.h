#pragma once
// The console's reading of the key buffer, as MS-DOS functions 06h and 07h
// see it: an ordinary key gives its character code; a function or editing
// key gives the bytes of its current assignment, one per call.

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/function_keys.h"
#include "machine/keyboard_bios.h"

namespace machine {

class ConsoleInput {
public:
    // The next byte, or false when neither a sequence nor a key waits.
    bool next(Keyboard& keyboard, const FunctionKeyTable& keys, std::uint8_t& byte);
    // Nothing to read: no sequence under way and no key in the buffer.
    bool idle(const Keyboard& keyboard) const { return position_ == length_ && keyboard.empty(); }
    // The rest of a sequence being delivered is thrown away with the type-ahead.
    void flush() { position_ = length_ = 0; }

private:
    std::array<std::uint8_t, FUNCTION_KEY_ENTRY_BYTES> pending_{};
    std::size_t position_ = 0;
    std::size_t length_ = 0;
};

}  // namespace machine
