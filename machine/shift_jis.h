#pragma once
// The machine's character set: Shift-JIS.

#include <cstdint>

namespace machine {

// The first byte of a double-byte character.
inline bool isShiftJisLead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace machine
