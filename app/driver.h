#pragma once
// The program's main routine.

namespace app {

void crawlersMain();

}  // namespace app
