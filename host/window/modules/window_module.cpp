// The window as a module: what the program looks up when it loads it.
#include "host/window/window.h"

extern "C" __attribute__((visibility("default"))) const host::WindowFrontEndMaker crawlers_window_front_end =
    host::makeWindowFrontEnd;
