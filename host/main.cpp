#include <string>
#include <vector>

#include "host/io/standard_descriptors.h"
#include "host/run/run.h"

int main(int argc, char** argv) {
    host::openStandardDescriptors();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return host::runMain(arguments);
}
