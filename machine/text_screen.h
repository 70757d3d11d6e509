#pragma once
// The text side of the display: 80 columns by 25 (or 20) lines of character
// cells lying over the graphics, the text cursor, and the function-key line.
// Cells hold the console's Shift-JIS bytes; a double-byte character takes two
// cells, the lead byte in the left one.

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/shift_jis.h"

namespace machine {

inline constexpr int TEXT_COLUMNS = 80;
// A text cell is this many dots of the 640-dot screen wide.
inline constexpr int TEXT_CELL_WIDTH = 8;
inline constexpr int TEXT_MAX_LINES = 25;

// The text cursor's shape: the character rows it covers and whether it blinks.
struct CursorForm {
    std::uint8_t firstRow = 0;
    std::uint8_t lastRow = 15;
    bool blink = true;
    friend bool operator==(const CursorForm&, const CursorForm&) = default;
};

// Display mode bits as the display BIOS reads and sets them.
inline constexpr std::uint8_t DISPLAY_MODE_20_LINES = 0x01;
inline constexpr std::uint8_t DISPLAY_MODE_40_COLUMNS = 0x02;

// The graphics display area value for the full 640 x 400 screen.
inline constexpr std::uint8_t GRAPHICS_AREA_FULL = 0xC0;

struct TextCell {
    std::uint8_t byte = 0x20;
    // 0 single-byte; 1 left half of a double-byte character; 2 right half.
    std::uint8_t half = 0;
    // The other byte of a double-byte character (trail for the left half).
    std::uint8_t pair = 0;
};

class TextScreen {
public:
    TextScreen() { clearText(); }

    int lineCount() const { return lineCount_; }
    void setLineCount(int lines) {
        lineCount_ = (lines == 20) ? 20 : 25;
        cursorLine_ = cursorLine_ < lineCount_ ? cursorLine_ : lineCount_ - 1;
        ++textGeneration_;
    }

    // Display BIOS AH=0Bh / AH=0Ah: the line count is bit 0 of the mode.
    std::uint8_t displayMode() const {
        return static_cast<std::uint8_t>((lineCount_ == 20 ? DISPLAY_MODE_20_LINES : 0) | modeOtherBits_);
    }
    void setDisplayMode(std::uint8_t mode) {
        modeOtherBits_ = mode & static_cast<std::uint8_t>(~DISPLAY_MODE_20_LINES);
        setLineCount((mode & DISPLAY_MODE_20_LINES) ? 20 : 25);
    }

    const CursorForm& cursorForm() const { return cursorForm_; }
    void setCursorForm(const CursorForm& form) {
        cursorForm_ = form;
        ++textGeneration_;
    }

    // Display BIOS AH=42h: how much of the screen the graphics cover.
    std::uint8_t graphicsArea() const { return graphicsArea_; }
    void setGraphicsArea(std::uint8_t area) {
        graphicsArea_ = area;
        ++textGeneration_;
    }

    const TextCell& cell(int column, int line) const { return cells_[line * TEXT_COLUMNS + column]; }
    TextCell& cell(int column, int line) { return cells_[line * TEXT_COLUMNS + column]; }
    void clearText();

    int cursorColumn() const { return cursorColumn_; }
    int cursorLine() const { return cursorLine_; }
    void setCursor(int column, int line);
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool visible) {
        cursorVisible_ = visible;
        ++textGeneration_;
    }

    bool functionKeyLineShown() const { return functionKeyLineShown_; }
    void setFunctionKeyLineShown(bool shown) {
        functionKeyLineShown_ = shown;
        ++textGeneration_;
    }

    bool graphicsDisplayed() const { return graphicsDisplayed_; }
    void setGraphicsDisplayed(bool on) {
        graphicsDisplayed_ = on;
        ++textGeneration_;
    }

    // Console output, one byte at a time, as the text screen shows it.
    void putByte(std::uint8_t byte);

    // Bumped on every change a front end has to show.
    std::uint64_t textGeneration() const { return textGeneration_; }

private:
    void newLine();

    std::array<TextCell, std::size_t{TEXT_COLUMNS} * TEXT_MAX_LINES> cells_{};
    int lineCount_ = 25;
    std::uint8_t modeOtherBits_ = 0;
    CursorForm cursorForm_{};
    std::uint8_t graphicsArea_ = GRAPHICS_AREA_FULL;
    int cursorColumn_ = 0;
    int cursorLine_ = 0;
    bool cursorVisible_ = true;
    bool functionKeyLineShown_ = true;
    bool graphicsDisplayed_ = false;
    int pendingLead_ = -1;
    std::uint64_t textGeneration_ = 0;
};

}  // namespace machine
