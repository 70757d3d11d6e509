// The start-up the program is held to: a C++ program that links only the
// C++ run time and libpng, and does next to nothing with them (scripts/bench
// times a headless run of one frame against it).
#include <png.h>

#include <string>

int main() { return std::to_string(png_access_version_number()).empty() ? 1 : 0; }
