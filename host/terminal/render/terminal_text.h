#pragma once
// The text screen in a terminal picture drawn with characters: each text
// line that holds anything is written as characters in the terminal row
// under it, so messages stay readable at any picture size.

#include "host/io/encoding.h"
#include "host/terminal/render/terminal_layout.h"
#include "host/terminal/render/text_overlay.h"
#include "machine/text_screen.h"

namespace host {

// Fills `overlay` (sized to `area`) from the text cells; `toUtf8` converts
// from Shift-JIS to UTF-8.
void buildTextOverlay(const machine::TextScreen& display, const CellArea& area, Converter& toUtf8,
                      TextOverlay& overlay);

}  // namespace host
