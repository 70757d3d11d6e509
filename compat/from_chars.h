#pragma once
// std::from_chars for double, or the same contract built on strtod where
// the library lacks it (emscripten's libc++): decimal text only, no leading
// blank or '+', the value untouched on failure, and result_out_of_range when
// the nearest double is infinite or a non-zero text rounds to zero.

#include <charconv>

namespace compat {

std::from_chars_result fromCharsByStrtod(const char* first, const char* last, double& value);

inline std::from_chars_result fromChars(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value);
#else
    return fromCharsByStrtod(first, last, value);
#endif
}

}  // namespace compat
