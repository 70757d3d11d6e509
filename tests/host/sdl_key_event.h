#pragma once
// An SDL key-down event as SDL's keyboard code makes one, for the key map
// tests of the window, the web page and Windows.

#include <SDL.h>

inline SDL_KeyboardEvent sdlKey(SDL_Keycode sym, Uint16 mod = KMOD_NONE, SDL_Scancode code = SDL_SCANCODE_UNKNOWN,
                                Uint8 repeat = 0) {
    SDL_KeyboardEvent event{};
    event.type = SDL_KEYDOWN;
    event.state = SDL_PRESSED;
    event.repeat = repeat;
    event.keysym.sym = sym;
    event.keysym.mod = mod;
    event.keysym.scancode = code;
    return event;
}
