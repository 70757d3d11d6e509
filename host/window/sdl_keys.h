#pragma once
// The window's keys on the PC-9801 keyboard.

#include <optional>

#include <SDL.h>

#include "machine/keyboard.h"

namespace host {

// The PC-9801 key press for an SDL key-down event, or nothing for a key the
// machine does not have. Modifier state comes from the event itself.
std::optional<machine::KeyPress> translateSdlKey(const SDL_KeyboardEvent& event);

}  // namespace host
