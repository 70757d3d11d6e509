/*
 * Builds the terminal sequences that carry numbers, each appended to the caller's string so that a
 * frame can grow in one buffer. Two local helpers write and measure decimal numbers for the rest.
 * Numbers go out unchecked, so ranges are the caller's to keep.
 */
#include "host/terminal/render/escapes.h"

#include <charconv>

namespace host::escape {

namespace {

void appendNumber(std::string& out, int n) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, result.ptr);
}

std::size_t digitCount(int n) {
    std::size_t count = 1;
    for (; n >= 10; n /= 10) ++count;
    return count;
}

}  // namespace

void appendCursorPosition(std::string& out, int row, int column) {
    out += "\x1b[";
    // Cells count from 0 here but from 1 in the sequence: (0, 0) is written as "1;1".
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, column + 1);
    out += 'H';
}

void appendCursorForward(std::string& out, int columns) {
    out += "\x1b[";
    if (columns != 1) appendNumber(out, columns);
    out += 'C';
}

// Must match the bytes appendCursorForward() writes: 1 column takes 3, 12 columns take 3 + 2 = 5.
std::size_t cursorForwardLength(int columns) { return columns == 1 ? 3 : 3 + digitCount(columns); }

void appendForegroundRgb(std::string& out, int red, int green, int blue) {
    out += "\x1b[38;2;";
    appendNumber(out, red);
    out += ';';
    appendNumber(out, green);
    out += ';';
    appendNumber(out, blue);
    out += 'm';
}

void appendForeground256(std::string& out, int index) {
    out += "\x1b[38;5;";
    appendNumber(out, index);
    out += 'm';
}

void appendForeground16(std::string& out, int index) {
    out += "\x1b[";
    // Bright colours have their own range: index 9 gives 90 + 9 - 8 = 91.
    appendNumber(out, index < 8 ? 30 + index : 90 + index - 8);
    out += 'm';
}

void appendKittyCommand(std::string& out, std::string_view control, std::string_view payload) {
    out += "\x1b_G";
    out += control;
    if (!payload.empty()) {
        out += ';';
        out += payload;
    }
    out += STRING_END;
}

}  // namespace host::escape
