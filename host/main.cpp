/*
 * Calls openStandardDescriptors first, then passes the arguments, without the program name, to
 * runMain with the native front ends.
 */
#include <string>
#include <vector>

#include "host/io/standard_descriptors.h"
#include "host/native/native_front_ends.h"
#include "host/run/run.h"

int main(int argc, char** argv) {
    host::openStandardDescriptors();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return host::runMain(arguments, host::nativeFrontEnds());
}
