/*
 * Feeds console bytes into the cell grid one at a time, remembering a lead byte until its partner
 * arrives. Wrapping is put off until the next character is stored, so the column may rest at 80,
 * one past the last cell.
 */
#include "machine/text_screen.h"

#include <algorithm>

namespace machine {

void TextScreen::clearText() {
    cells_.fill(TextCell{});
    pendingLead_ = -1;
    ++textGeneration_;
}

void TextScreen::setCursor(int column, int line) {
    cursorColumn_ = std::clamp(column, 0, TEXT_COLUMNS - 1);
    cursorLine_ = std::clamp(line, 0, lineCount_ - 1);
    ++textGeneration_;
}

void TextScreen::newLine() {
    if (cursorLine_ + 1 < lineCount_) {
        ++cursorLine_;
        return;
    }
    // Scroll the text lines up by one.
    TextCell* const linesEnd = cells_.data() + static_cast<std::ptrdiff_t>(lineCount_) * TEXT_COLUMNS;
    std::copy(cells_.data() + TEXT_COLUMNS, linesEnd, cells_.data());
    std::fill(linesEnd - TEXT_COLUMNS, linesEnd, TextCell{});
}

void TextScreen::putByte(std::uint8_t byte) {
    ++textGeneration_;
    // Whatever follows a lead byte is taken as its partner, so even 0x0D is stored here and not
    // obeyed.
    if (pendingLead_ >= 0) {
        const auto lead = static_cast<std::uint8_t>(pendingLead_);
        pendingLead_ = -1;
        // A pair is never split: at column 79, 79 + 1 reaches 80, so both halves go to the next
        // line and cell 79 is left unwritten.
        if (cursorColumn_ + 1 >= TEXT_COLUMNS) {
            cursorColumn_ = 0;
            newLine();
        }
        cell(cursorColumn_, cursorLine_) = TextCell{lead, 1, byte};
        cell(cursorColumn_ + 1, cursorLine_) = TextCell{byte, 2, lead};
        cursorColumn_ += 2;
        return;
    }
    switch (byte) {
        case 0x0D: cursorColumn_ = 0; return;
        case 0x0A: newLine(); return;
        case 0x08:
            if (cursorColumn_ > 0) --cursorColumn_;
            return;
        case 0x07: return;
        default: break;
    }
    if (isShiftJisLead(byte)) {
        pendingLead_ = byte;
        return;
    }
    if (cursorColumn_ >= TEXT_COLUMNS) {
        cursorColumn_ = 0;
        newLine();
    }
    cell(cursorColumn_, cursorLine_) = TextCell{byte, 0, 0};
    ++cursorColumn_;
}

}  // namespace machine
