#pragma once
// Keys as a terminal in raw mode sends them, turned into the PC-9801 key
// presses the window makes. A pure decoder over the byte stream: bytes go
// in as they are read, key presses come out; a sequence split over reads
// waits for the rest. A sequence it does not know is dropped whole, never
// read as other keys.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "machine/keyboard_bios.h"

namespace host {

class TerminalKeyDecoder {
public:
    // Appends the keys that `bytes` complete to `out`.
    void feed(std::span<const std::uint8_t> bytes, std::vector<machine::KeyPress>& out);
    // Nothing more came for a while: a lone ESC is the ESC key, any other
    // unfinished sequence is dropped.
    void flush(std::vector<machine::KeyPress>& out);
    // Bytes are waiting for the rest of a sequence.
    bool pending() const { return !buffer_.empty(); }

private:
    std::vector<std::uint8_t> buffer_;
};

}  // namespace host
