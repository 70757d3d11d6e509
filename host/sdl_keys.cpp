/*
 * Answers every SDL keyboard event with no key press.
 */
#include "host/sdl_keys.h"

namespace host {

std::optional<machine::KeyPress> translateSdlKey(const SDL_KeyboardEvent&) { return std::nullopt; }

}  // namespace host
