/*
 * Keeps the key table and the summary sentence as constant text and hands out views of them, so
 * nothing is built per call and the results stay valid for the whole run. The table translates no
 * key itself: a change to a key map needs its row changed here too.
 */
#include "host/keys/key_guide.h"

namespace host {

namespace {

constexpr KeyGuideRow GUIDE[] = {
    {"letters, digits, symbols",
     "the key that types that character (by key code; SHIFT as held, so SHIFT+2 types the PC-9801's double quote)"},
    {"ESC, RETURN, BS, TAB, SPACE", "Esc, Enter (also keypad Enter), Backspace, Tab, Space"},
    {"f1..f10", "F1..F10"},
    {"cursor keys", "cursor keys"},
    {"INS, DEL", "Insert, Delete"},
    {"HOME/CLR, HELP", "Home, End"},
    {"ROLL UP, ROLL DOWN", "Page Up, Page Down"},
    {"STOP", "Pause/Break, or F12"},
    {"COPY", "Print Screen"},
    {"GRPH, CTRL, SHIFT, CAPS", "Alt, Ctrl, Shift, Caps Lock"},
    {"XFER, NFER, KANA", "Henkan, Muhenkan, Katakana/Hiragana"},
    {"keypad keys", "keypad keys"},
    {"any other character (kana, kanji, an accented letter)",
     "typed as it is: its Shift-JIS code, handed over as an input method does (one byte for half-width kana, two "
     "for the rest); a character the PC-9801 lacks arrives as the geta mark (U+3013), so it is still a key"},
    {"(none)", "Alt+Enter and F11 toggle full screen in the window and the web page, and never reach the program"},
};

}  // namespace

std::string_view keySummary() {
    // The two literals join into one string; the space before the break keeps the words apart.
    return "any key ends the run at the next key poll; STOP ends it after the current frame; CTRL+S pauses until "
           "the next key (which is swallowed)";
}

// The span takes its length from the array, so a new row needs no count.
std::span<const KeyGuideRow> keyGuide() { return GUIDE; }

}  // namespace host
