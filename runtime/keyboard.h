#pragma once
// The keyboard's interrupt side: key traps, the pause, and the run time's
// function-key assignment.

namespace rt {

struct KeyboardState {};

void initKeyboard();
void resetKeyboard();
void restoreKeyboard();

}  // namespace rt
