#include "runtime/events.h"

#include "runtime/keyboard.h"
#include "runtime/statement_hook.h"

namespace rt {

void resetEvents() { resetKeyboard(); }
void statementHookSlowPath() {}

}  // namespace rt
