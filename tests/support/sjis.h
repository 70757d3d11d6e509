#pragma once
// Test helpers: Shift-JIS literals written as UTF-8, console text as Shift-JIS.

#include <string>
#include <vector>

#include "host/encoding.h"

namespace testing_support {

// UTF-8 source text in the PC's Shift-JIS.
inline std::string sjis(const std::string& utf8) {
    host::Converter converter(host::shiftJisCodesetName(), "UTF-8");
    return converter.convert(utf8, "?");
}

inline std::string bytesOf(const std::vector<unsigned char>& v) { return std::string(v.begin(), v.end()); }

}  // namespace testing_support
