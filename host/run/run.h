#pragma once
// The program as the shell starts it: options, machine, front end, run.

#include <cstdint>
#include <string>
#include <vector>

#include "host/front_end/front_end.h"

namespace host {

// Returns the process exit code.
int runMain(const std::vector<std::string>& arguments, const FrontEndChoice& frontEnds);

// Nanoseconds since local midnight, now.
std::int64_t localTimeOfDayNs();

}  // namespace host
