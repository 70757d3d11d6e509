#pragma once
// The screen service: taking the display over at start-up, handing it back
// at the end, and the drawing the program does.

namespace rt {

struct ScreenState {};

void initScreen();
void restoreScreen();

}  // namespace rt
