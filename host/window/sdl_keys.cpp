// The window's keys on the PC-9801 keyboard, the ones the documents list
// (host/keys/key_guide.cpp, held against the page's map and so this one).
// Named keys go by SDL key code, Pause and the Japanese keys by scan code
// (Henkan, Muhenkan, Kana: INTERNATIONAL4, 5, 2). Letters, digits and
// symbols go by the key code's character with SHIFT as held, so they follow
// the key, not the host layout's shifted legends: on a US keyboard SHIFT+2
// types the PC-9801's SHIFT+2, which is ". Any other key that types text
// types it as keysForCharacter does.
#include "host/window/sdl_keys.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/io/utf8.h"
#include "host/keys/pc98_keys.h"
#include "machine/scan_codes.h"

namespace host {

namespace {

namespace scan = machine::scan;

std::optional<std::uint8_t> namedKey(const SDL_Keysym& key) {
    switch (key.scancode) {
        case SDL_SCANCODE_PAUSE: return scan::STOP;  // Ctrl+Pause (Break) too
        case SDL_SCANCODE_INTERNATIONAL4: return scan::XFER;
        case SDL_SCANCODE_INTERNATIONAL5: return scan::NFER;
        case SDL_SCANCODE_INTERNATIONAL2: return scan::KANA;
        default: break;
    }
    switch (key.sym) {
        case SDLK_ESCAPE: return scan::ESC;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return scan::RETURN;
        case SDLK_BACKSPACE: return scan::BS;
        case SDLK_TAB: return scan::TAB;
        case SDLK_F1: return scan::F1;
        case SDLK_F2: return scan::F1 + 1;
        case SDLK_F3: return scan::F1 + 2;
        case SDLK_F4: return scan::F1 + 3;
        case SDLK_F5: return scan::F1 + 4;
        case SDLK_F6: return scan::F1 + 5;
        case SDLK_F7: return scan::F1 + 6;
        case SDLK_F8: return scan::F1 + 7;
        case SDLK_F9: return scan::F1 + 8;
        case SDLK_F10: return scan::F10;
        case SDLK_F12: return scan::STOP;
        case SDLK_UP: return scan::UP;
        case SDLK_DOWN: return scan::DOWN;
        case SDLK_LEFT: return scan::LEFT;
        case SDLK_RIGHT: return scan::RIGHT;
        case SDLK_INSERT: return scan::INS;
        case SDLK_DELETE: return scan::DEL;
        case SDLK_HOME: return scan::HOME_CLR;
        case SDLK_END: return scan::HELP;
        case SDLK_PAGEUP: return scan::ROLL_UP;
        case SDLK_PAGEDOWN: return scan::ROLL_DOWN;
        case SDLK_PRINTSCREEN: return scan::COPY;
        case SDLK_LALT:
        case SDLK_RALT: return scan::GRPH;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return scan::CTRL;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return scan::SHIFT;
        case SDLK_CAPSLOCK: return scan::CAPS;
        case SDLK_KP_0: return scan::PAD_0;
        case SDLK_KP_1: return scan::PAD_1;
        case SDLK_KP_2: return scan::PAD_2;
        case SDLK_KP_3: return scan::PAD_3;
        case SDLK_KP_4: return scan::PAD_4;
        case SDLK_KP_5: return scan::PAD_5;
        case SDLK_KP_6: return scan::PAD_6;
        case SDLK_KP_7: return scan::PAD_7;
        case SDLK_KP_8: return scan::PAD_8;
        case SDLK_KP_9: return scan::PAD_9;
        case SDLK_KP_MINUS: return scan::PAD_MINUS;
        case SDLK_KP_PLUS: return scan::PAD_PLUS;
        case SDLK_KP_MULTIPLY: return scan::PAD_STAR;
        case SDLK_KP_DIVIDE: return scan::PAD_SLASH;
        case SDLK_KP_PERIOD: return scan::PAD_PERIOD;
        case SDLK_KP_EQUALS: return scan::PAD_EQUALS;
        case SDLK_KP_COMMA: return scan::PAD_COMMA;
        default: return std::nullopt;
    }
}

}  // namespace

std::vector<machine::KeyPress> translateSdlText(const char* utf8, bool afterMappedKey) {
    std::vector<machine::KeyPress> presses;
    // A malformed sequence types nothing; neither does one cut off at the end.
    for (std::string_view text(utf8); !text.empty();) {
        const Utf8Character c = decodeUtf8(text);
        if (c.status == Utf8Character::Status::Incomplete) break;
        text.remove_prefix(c.length);
        if (c.status == Utf8Character::Status::Malformed) continue;
        if (afterMappedKey && keyForCharacter(c.code)) continue;
        const std::vector<machine::KeyPress> typed = keysForCharacter(c.code);
        presses.insert(presses.end(), typed.begin(), typed.end());
    }
    return presses;
}

std::optional<machine::KeyPress> translateSdlKey(const SDL_KeyboardEvent& event) {
    const SDL_Keysym& key = event.keysym;
    // Modifier state from the event itself: pushed events leave SDL's own
    // state untouched. Masks, since NUM and SCROLL stay latched in it.
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    machine::KeyPress press;
    if (const std::optional<std::uint8_t> code = namedKey(key)) {
        if (event.repeat && isHeldKey(*code)) return std::nullopt;
        press.scan = *code;
        press.shift = shift;
    } else if (key.sym >= 0x20 && key.sym <= 0x7E) {
        const std::optional<machine::KeyPress> legend = keyForCharacter(static_cast<char32_t>(key.sym));
        if (!legend) return std::nullopt;
        press = *legend;
        press.shift = press.shift || shift;
    } else {
        return std::nullopt;
    }
    press.ctrl = (key.mod & KMOD_CTRL) != 0;
    press.grph = (key.mod & KMOD_ALT) != 0;
    press.caps = (key.mod & KMOD_CAPS) != 0;
    return press;
}

}  // namespace host
