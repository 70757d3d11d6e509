#pragma once
// The key poll and the event trap, with the statement hook the program runs
// before every statement.

namespace rt {

struct EventState {};

void resetEvents();
void statementHook();

}  // namespace rt
