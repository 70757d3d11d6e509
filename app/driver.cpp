#include "app/driver.h"

namespace app {

// Until the animation lands the main routine does nothing; the start-up then
// ends the program in order.
void crawlersMain() {}

}  // namespace app
