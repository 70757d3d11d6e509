#pragma once
// The program's own shared objects (the recording encoders, the window),
// loaded only when a run asks for them, so that a run that needs neither
// maps none of their libraries. They are found from the program's own path
// (/proc/self/exe), never from the current directory or the environment:
// installed in ../lib/crawlers/modules from bin/, or in lib/crawlers/modules
// beside the program in the build tree.

#include <string>

namespace host {

// The address of `symbol` in module `name` (<name>.so there), loaded once
// and kept for the rest of the process; nullptr with a reason when the
// module or the symbol is not there.
const void* moduleSymbol(const char* name, const char* symbol, std::string& error);

// Whether module `name` was loaded already.
bool moduleLoaded(const char* name);

}  // namespace host
