#pragma once
// Run-time errors: the report on the console, then the program's end.

#include <cstdint>

#include "compat/source_location.h"
#include "runtime/code_location.h"
#include "runtime/text.h"

namespace rt {

inline constexpr const char MODULE_NAME[] = "KELWIN_5";

// Report the error and end the program. Never returns. The report's address
// is the place the failing operation was called from.
[[noreturn]] void raiseRuntimeError(std::uint16_t code, std::source_location where = std::source_location::current());
[[noreturn]] void raiseRuntimeErrorAt(std::uint16_t code, CodeLocation location);

// A low-level failure (keys 0x9A00..0x9A0F): its message after
// "run-time error ", then exit code 255.
[[noreturn]] void lowLevelFailure(std::uint16_t key);

// The report bytes for a code at a location, as raiseRuntimeError writes them.
Text errorReport(std::uint16_t code, CodeLocation location);

}  // namespace rt
