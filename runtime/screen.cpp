#include "runtime/screen.h"

namespace rt {

void initScreen() {}
void restoreScreen() {}

}  // namespace rt
