#pragma once
// The keyboard BIOS: the key buffer of 16 two-byte entries (character code,
// scan code) and the shift-key state. The platform's own keyboard handler
// and the function-key service are filled in by the keyboard work.

#include <array>
#include <cstdint>

namespace machine {

// A key going down on the PC-9801 keyboard, as a front end reports it: the
// key's scan code and the shift keys held with it. The keyboard BIOS turns
// it into a character code.
struct KeyPress {
    std::uint8_t scan = 0;
    bool shift = false;
    bool ctrl = false;
    bool grph = false;
    bool caps = false;
    bool kana = false;
    std::uint8_t character = 0;  // with scan::INPUT_METHOD: the byte handed over
};

struct KeyEntry {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
};

inline constexpr int KEY_BUFFER_ENTRIES = 16;
// The shift-key state byte of the BIOS work area (0000:053A).
inline constexpr std::uint8_t SHIFT_STATE_SHIFT = 0x01;
inline constexpr std::uint8_t SHIFT_STATE_CAPS = 0x02;
inline constexpr std::uint8_t SHIFT_STATE_KANA = 0x04;
inline constexpr std::uint8_t SHIFT_STATE_GRPH = 0x08;
inline constexpr std::uint8_t SHIFT_STATE_CTRL = 0x10;

// The shift-key byte the BIOS notes while `press` is down.
std::uint8_t shiftStateOf(const KeyPress& press);

class Keyboard {
public:
    // The work area as the BIOS keeps it.
    std::array<KeyEntry, KEY_BUFFER_ENTRIES> buffer{};
    int putPosition = 0;
    int count = 0;
    std::uint8_t shiftState = 0;
    // The keyboard's data port: the scan code of the key that just went
    // down, read by the BIOS's interrupt routine.
    std::uint8_t port = 0;
    // The byte an input method hands over with the INPUT_METHOD code.
    std::uint8_t portCharacter = 0;

    // Store a pair at the put position; a full buffer drops the key.
    bool store(KeyEntry entry);
    // Take the oldest pair, if any.
    bool take(KeyEntry& entry);
    void flush() { count = 0; }
    bool empty() const { return count == 0; }
};

}  // namespace machine
