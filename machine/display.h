#pragma once
// The text side of the display: 80 columns by 25 (or 20) lines of character
// cells lying over the graphics, the text cursor, and the function-key line.
// Cells hold the console's Shift-JIS bytes; a double-byte character takes two
// cells, the lead byte in the left one.

#include <array>
#include <cstdint>

namespace machine {

inline constexpr int TEXT_COLUMNS = 80;
inline constexpr int TEXT_MAX_LINES = 25;

struct TextCell {
    std::uint8_t byte = 0x20;
    // 0 single-byte; 1 left half of a double-byte character; 2 right half.
    std::uint8_t half = 0;
    // The other byte of a double-byte character (trail for the left half).
    std::uint8_t pair = 0;
};

class Display {
public:
    Display() { clearText(); }

    int lineCount() const { return lineCount_; }
    void setLineCount(int lines) { lineCount_ = (lines == 20) ? 20 : 25; }

    const TextCell& cell(int column, int line) const { return cells_[line * TEXT_COLUMNS + column]; }
    TextCell& cell(int column, int line) { return cells_[line * TEXT_COLUMNS + column]; }
    void clearText();

    int cursorColumn() const { return cursorColumn_; }
    int cursorLine() const { return cursorLine_; }
    void setCursor(int column, int line);
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool visible) { cursorVisible_ = visible; ++textGeneration_; }

    bool functionKeyLineShown() const { return functionKeyLineShown_; }
    void setFunctionKeyLineShown(bool shown) { functionKeyLineShown_ = shown; ++textGeneration_; }

    bool graphicsDisplayed() const { return graphicsDisplayed_; }
    void setGraphicsDisplayed(bool on) { graphicsDisplayed_ = on; ++textGeneration_; }

    // Console output, one byte at a time, as the text screen shows it.
    void putByte(std::uint8_t byte);

    // Bumped on every change a front end has to show.
    std::uint64_t textGeneration() const { return textGeneration_; }

private:
    void newLine();

    std::array<TextCell, TEXT_COLUMNS * TEXT_MAX_LINES> cells_{};
    int lineCount_ = 25;
    int cursorColumn_ = 0;
    int cursorLine_ = 0;
    bool cursorVisible_ = true;
    bool functionKeyLineShown_ = true;
    bool graphicsDisplayed_ = false;
    int pendingLead_ = -1;
    std::uint64_t textGeneration_ = 0;
};

inline bool isShiftJisLead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace machine
