#pragma once
// The web page's keys on the PC-9801 keyboard: a DOM keydown event, as
// the web page's script hands it over, to the key the machine sees.

#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard_bios.h"

namespace host {

// What a DOM KeyboardEvent says about a key going down.
struct DomKeyEvent {
    std::string code;  // the physical key: "KeyA", "Digit2", "F12", "Pause"
    std::string key;   // what it types in the user's layout, UTF-8: "a", "\"", "Enter"
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool capsLock = false;
    bool repeat = false;
};

// The PC-9801 key presses for a keydown: one for a key the machine has; for
// any other key that types a character, the presses that type it (as the
// window types text, keysForCharacter); none for the web page's own keys and
// keys that type nothing.
std::vector<machine::KeyPress> translateDomKey(const DomKeyEvent& event);

// Every event.code the map gives a PC-9801 key by name rather than by the
// legend of its place, in table order.
std::vector<std::string_view> namedDomKeys();

// F11 and Alt+Enter switch the web page's full screen; the program never sees them.
bool isFullscreenKey(const DomKeyEvent& event);

}  // namespace host
