#pragma once
// The window's keys on the PC-9801 keyboard.

#include <optional>
#include <vector>

#include <SDL.h>

#include "machine/keyboard_bios.h"

namespace host {

// The PC-9801 key press for an SDL key-down event, or nothing for a key the
// machine does not have. Modifier state comes from the event itself.
std::optional<machine::KeyPress> translateSdlKey(const SDL_KeyboardEvent& event);

// The presses for the text of an SDL text-input event (UTF-8). Characters
// the key just pressed already gave as a PC-9801 key (`afterMappedKey`)
// are not typed twice; any other character is typed as keysForCharacter
// types it: é from a key with no PC-9801 key, or what an input method
// commits.
std::vector<machine::KeyPress> translateSdlText(const char* utf8, bool afterMappedKey);

}  // namespace host
