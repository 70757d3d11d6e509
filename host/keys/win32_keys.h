#pragma once
// The Windows window's keys on the PC-9801 keyboard: a WM_KEYDOWN (or
// WM_SYSKEYDOWN, with Alt held) by its virtual-key code, and the characters
// of WM_CHAR. Plain numbers, no <windows.h>: the map is checked against the
// Linux window's on every build.

#include <cstdint>
#include <optional>
#include <vector>

#include "machine/keyboard_bios.h"

namespace host {

// What a key-down message says, with the modifier state at that message.
struct Win32KeyEvent {
    std::uint32_t virtualKey = 0;  // VK_*
    bool extended = false;         // lParam bit 24: the right-hand or keypad copy
    bool repeat = false;           // lParam bit 30: auto-repeat
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool capsLock = false;
};

// The PC-9801 key press for a key-down, or nothing for a key the machine
// does not have and for the window's own keys.
std::optional<machine::KeyPress> translateWin32Key(const Win32KeyEvent& event);

// F11 and Alt+Enter switch the window's full screen; the program never
// sees them.
bool isWin32FullscreenKey(const Win32KeyEvent& event);

// The presses for a character of WM_CHAR. One the key just pressed already
// gave as a PC-9801 key (`afterMappedKey`) is not typed twice; any other is
// typed as keysForCharacter types it. Control characters type nothing.
std::vector<machine::KeyPress> translateWin32Character(char32_t ch, bool afterMappedKey);

// WM_CHAR hands over UTF-16 units: a high surrogate waits here for its low
// one.
class Utf16Characters {
public:
    // The whole character, or nothing yet.
    std::optional<char32_t> take(std::uint16_t unit);

private:
    std::uint16_t high_ = 0;
};

}  // namespace host
