#pragma once
// Every escape sequence the terminal front end writes, in one place: the
// fixed ones as constants, the ones with numbers as the functions below.
// The answers it reads back are parsed in terminal_detect.cpp, keys in
// terminal_keys.cpp; libsixel writes the sixel images themselves.

#include <string>
#include <string_view>

namespace host::escape {

// CAN: ends whatever control sequence or string a cut-off frame left open.
inline constexpr std::string_view CANCEL = "\x18";
// ST: ends a string (kitty's graphics commands).
inline constexpr std::string_view STRING_END = "\x1b\\";

inline constexpr std::string_view ALTERNATE_SCREEN_ON = "\x1b[?1049h";
inline constexpr std::string_view ALTERNATE_SCREEN_OFF = "\x1b[?1049l";
// Alt sends ESC before the key (xterm's metaSendsEscape), the terminal's own
// setting saved first and put back when the screen is handed back: by
// default xterm sends Alt with a key as that key's byte with the eighth bit
// set, which reads as another character (Alt+Backspace as U+00FF).
inline constexpr std::string_view META_SENDS_ESCAPE_ON = "\x1b[?1036s\x1b[?1036h";
inline constexpr std::string_view META_SENDS_ESCAPE_RESTORE = "\x1b[?1036r";
inline constexpr std::string_view CURSOR_HIDE = "\x1b[?25l";
inline constexpr std::string_view CURSOR_SHOW = "\x1b[?25h";
inline constexpr std::string_view CURSOR_HOME = "\x1b[H";
inline constexpr std::string_view ATTRIBUTES_RESET = "\x1b[0m";
inline constexpr std::string_view BACKGROUND_BLACK = "\x1b[40m";
inline constexpr std::string_view BACKGROUND_BLACK_RGB = "\x1b[48;2;0;0;0m";
inline constexpr std::string_view CLEAR_SCREEN = "\x1b[2J";
// Synchronised update: the terminal shows what comes between at once.
// Terminals without it ignore both.
inline constexpr std::string_view SYNC_BEGIN = "\x1b[?2026h";
inline constexpr std::string_view SYNC_END = "\x1b[?2026l";

// DA1; every terminal answers "CSI ? attributes c", so the answer also
// marks the end of the answers to what was asked before it.
inline constexpr std::string_view DEVICE_ATTRIBUTES_QUERY = "\x1b[c";
// Answered "CSI 6 ; height ; width t": a cell's size in pixels.
inline constexpr std::string_view CELL_PIXELS_QUERY = "\x1b[16t";
// Answered "CSI 4 ; height ; width t": the text area's size in pixels.
inline constexpr std::string_view WINDOW_PIXELS_QUERY = "\x1b[14t";
// Does the terminal speak kitty graphics? A 1 x 1 image, never kept;
// answered "APC G i=31;OK ST".
inline constexpr std::string_view KITTY_SUPPORT_QUERY = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
inline constexpr int KITTY_QUERY_ID = 31;

// CUP to the cell (row, column), both 0-based.
void appendCursorPosition(std::string& out, int row, int column);
// CUF: `columns` (at least 1) to the right on the same row.
void appendCursorForward(std::string& out, int columns);
std::size_t cursorForwardLength(int columns);

// SGR foregrounds: 24-bit, an xterm 256-colour index, or one of the 16
// ANSI colours (0..7 normal, 8..15 bright).
void appendForegroundRgb(std::string& out, int red, int green, int blue);
void appendForeground256(std::string& out, int index);
void appendForeground16(std::string& out, int index);

// One kitty graphics command: "APC G control ; payload ST" (no ';' when
// the payload is empty).
void appendKittyCommand(std::string& out, std::string_view control, std::string_view payload);

}  // namespace host::escape
