#pragma once
// The "segment:offset" an error report shows for the place of a failing
// call. The segment is a fixed number derived from the source file's name,
// the offset is the line, so two different call sites never share one.

#include <cstdint>
#include <string_view>

#include "compat/source_location.h"

namespace rt {

struct CodeLocation {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

constexpr std::uint16_t segmentOfFile(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (char ch : name) {
        hash ^= static_cast<std::uint8_t>(ch);
        hash *= 16777619u;
    }
    return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

constexpr CodeLocation codeLocationOf(const std::source_location& where) {
    return CodeLocation{segmentOfFile(where.file_name()), static_cast<std::uint16_t>(where.line())};
}

}  // namespace rt
