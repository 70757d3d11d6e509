#include "runtime/events.h"

#include "runtime/keyboard.h"

namespace rt {

void resetEvents() { resetKeyboard(); }
void statementHook() {}

}  // namespace rt
