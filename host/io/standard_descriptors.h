#pragma once
// Descriptors 0, 1 and 2 open before anything else is: started with one of
// them closed, the first file the program opens would take its number, and
// messages or the console's output would land inside it.

namespace host {

// Opens /dev/null on each of 0, 1 and 2 that is closed. Call first thing.
void openStandardDescriptors();

}  // namespace host
