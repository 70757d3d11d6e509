// The Windows window's keys on the PC-9801 keyboard: the same keys as the
// Linux window's (see host/window/sdl_keys.cpp), by virtual-key code.
//
//   Host key                       PC-9801 key
//   letters, digits, symbols       the key with that legend (the US layout's
//                                  character of the virtual key), SHIFT as held
//   Esc, Return, Enter             ESC, RETURN
//   Backspace, Tab, Space          BS, TAB, SPACE
//   F1..F10                        f·1..f·10
//   cursor keys                    cursor keys
//   Insert, Delete                 INS, DEL
//   Home, End                      HOME/CLR, HELP
//   Page Up, Page Down             ROLL UP, ROLL DOWN
//   Pause/Break, F12               STOP
//   Print Screen                   COPY
//   Alt, Ctrl, Shift, Caps Lock    GRPH, CTRL, SHIFT, CAPS
//   keypad digits and operators    the keypad keys
//   Henkan, Muhenkan, Kana         XFER, NFER, KANA (Japanese keyboards)
//   Alt+Enter, F11                 the window's full screen (not passed on)
//   any other key that types text  its text (WM_CHAR), as keysForCharacter
//                                  types it
#include "host/keys/win32_keys.h"

#include "host/keys/pc98_keys.h"
#include "machine/scan_codes.h"

namespace host {

namespace {

namespace scan = machine::scan;

// Windows' virtual-key codes (winuser.h), as numbers.
namespace vk {
constexpr std::uint32_t BACK = 0x08, TAB = 0x09, RETURN = 0x0D, SHIFT = 0x10, CONTROL = 0x11, MENU = 0x12;
constexpr std::uint32_t PAUSE = 0x13, CAPITAL = 0x14, KANA = 0x15, CANCEL = 0x03, ESCAPE = 0x1B;
constexpr std::uint32_t CONVERT = 0x1C, NONCONVERT = 0x1D, SPACE = 0x20, PRIOR = 0x21, NEXT = 0x22;
constexpr std::uint32_t END = 0x23, HOME = 0x24, LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28;
constexpr std::uint32_t SNAPSHOT = 0x2C, INSERT = 0x2D, DELETE_ = 0x2E, NUMPAD0 = 0x60, MULTIPLY = 0x6A;
constexpr std::uint32_t ADD = 0x6B, SEPARATOR = 0x6C, SUBTRACT = 0x6D, DECIMAL = 0x6E, DIVIDE = 0x6F;
constexpr std::uint32_t F1 = 0x70, F10 = 0x79, F11 = 0x7A, F12 = 0x7B, LSHIFT = 0xA0, RSHIFT = 0xA1;
constexpr std::uint32_t LCONTROL = 0xA2, RCONTROL = 0xA3, LMENU = 0xA4, RMENU = 0xA5, OEM_NEC_EQUAL = 0x92;
}  // namespace vk

std::optional<std::uint8_t> namedKey(std::uint32_t key) {
    if (key >= vk::F1 && key <= vk::F10) return static_cast<std::uint8_t>(scan::F1 + (key - vk::F1));
    if (key >= vk::NUMPAD0 && key <= vk::NUMPAD0 + 9) {
        static constexpr std::uint8_t PAD[10] = {scan::PAD_0, scan::PAD_1, scan::PAD_2, scan::PAD_3, scan::PAD_4,
                                                 scan::PAD_5, scan::PAD_6, scan::PAD_7, scan::PAD_8, scan::PAD_9};
        return PAD[key - vk::NUMPAD0];
    }
    switch (key) {
        case vk::ESCAPE: return scan::ESC;
        case vk::RETURN: return scan::RETURN;
        case vk::BACK: return scan::BS;
        case vk::TAB: return scan::TAB;
        case vk::PAUSE:
        case vk::CANCEL:  // Ctrl+Pause (Break)
        case vk::F12: return scan::STOP;
        case vk::UP: return scan::UP;
        case vk::DOWN: return scan::DOWN;
        case vk::LEFT: return scan::LEFT;
        case vk::RIGHT: return scan::RIGHT;
        case vk::INSERT: return scan::INS;
        case vk::DELETE_: return scan::DEL;
        case vk::HOME: return scan::HOME_CLR;
        case vk::END: return scan::HELP;
        case vk::PRIOR: return scan::ROLL_UP;
        case vk::NEXT: return scan::ROLL_DOWN;
        case vk::SNAPSHOT: return scan::COPY;
        case vk::MENU:
        case vk::LMENU:
        case vk::RMENU: return scan::GRPH;
        case vk::CONTROL:
        case vk::LCONTROL:
        case vk::RCONTROL: return scan::CTRL;
        case vk::SHIFT:
        case vk::LSHIFT:
        case vk::RSHIFT: return scan::SHIFT;
        case vk::CAPITAL: return scan::CAPS;
        case vk::SUBTRACT: return scan::PAD_MINUS;
        case vk::ADD: return scan::PAD_PLUS;
        case vk::MULTIPLY: return scan::PAD_STAR;
        case vk::DIVIDE: return scan::PAD_SLASH;
        case vk::DECIMAL: return scan::PAD_PERIOD;
        case vk::OEM_NEC_EQUAL: return scan::PAD_EQUALS;
        case vk::SEPARATOR: return scan::PAD_COMMA;
        case vk::CONVERT: return scan::XFER;
        case vk::NONCONVERT: return scan::NFER;
        case vk::KANA: return scan::KANA;
        default: return std::nullopt;
    }
}

// The US layout's unshifted character of a virtual key that types one.
std::optional<char32_t> legendOf(std::uint32_t key) {
    if (key >= 'A' && key <= 'Z') return static_cast<char32_t>(key - 'A' + 'a');
    if ((key >= '0' && key <= '9') || key == vk::SPACE) return static_cast<char32_t>(key);
    switch (key) {
        case 0xBA: return U';';   // VK_OEM_1
        case 0xBB: return U'=';   // VK_OEM_PLUS
        case 0xBC: return U',';   // VK_OEM_COMMA
        case 0xBD: return U'-';   // VK_OEM_MINUS
        case 0xBE: return U'.';   // VK_OEM_PERIOD
        case 0xBF: return U'/';   // VK_OEM_2
        case 0xC0: return U'`';   // VK_OEM_3
        case 0xDB: return U'[';   // VK_OEM_4
        case 0xDC: return U'\\';  // VK_OEM_5
        case 0xDD: return U']';   // VK_OEM_6
        case 0xDE: return U'\'';  // VK_OEM_7
        default: return std::nullopt;
    }
}

}  // namespace

bool isWin32FullscreenKey(const Win32KeyEvent& event) {
    return event.virtualKey == vk::F11 || (event.virtualKey == vk::RETURN && event.alt);
}

std::optional<machine::KeyPress> translateWin32Key(const Win32KeyEvent& event) {
    if (isWin32FullscreenKey(event)) return std::nullopt;
    machine::KeyPress press;
    if (const std::optional<std::uint8_t> code = namedKey(event.virtualKey)) {
        if (event.repeat && isHeldKey(*code)) return std::nullopt;
        press.scan = *code;
        press.shift = event.shift;
    } else if (const std::optional<char32_t> legend = legendOf(event.virtualKey)) {
        const std::optional<machine::KeyPress> key = keyForCharacter(*legend);
        if (!key) return std::nullopt;
        press = *key;
        press.shift = press.shift || event.shift;
    } else {
        return std::nullopt;
    }
    press.ctrl = event.ctrl;
    press.grph = event.alt;
    press.caps = event.capsLock;
    return press;
}

std::vector<machine::KeyPress> translateWin32Character(char32_t ch, bool afterMappedKey) {
    if (ch < 0x20 || ch == 0x7F) return {};
    if (afterMappedKey && keyForCharacter(ch)) return {};
    return keysForCharacter(ch);
}

std::optional<char32_t> Utf16Characters::take(std::uint16_t unit) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        high_ = unit;
        return std::nullopt;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        const std::uint16_t high = high_;
        high_ = 0;
        if (high == 0) return std::nullopt;  // a low half alone
        return static_cast<char32_t>(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
    }
    high_ = 0;
    return static_cast<char32_t>(unit);
}

}  // namespace host
