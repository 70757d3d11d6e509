// crawlers.exe: the program as a Windows console starts it.
#include "host/io/standard_descriptors.h"
#include "host/run/run.h"
#include "host/win32/arguments.h"
#include "host/win32/front_ends.h"

int main() {
    host::openStandardDescriptors();
    return host::runMain(host::win32::commandLineArguments(), host::win32::frontEnds());
}
