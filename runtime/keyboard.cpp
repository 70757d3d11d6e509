#include "runtime/keyboard.h"

namespace rt {

void initKeyboard() {}
void resetKeyboard() {}
void restoreKeyboard() {}

}  // namespace rt
