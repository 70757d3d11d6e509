#pragma once
// Text from outside (an option's value, a key script) as a message quotes
// it: in single quotes, and cut short, at a character's boundary, when it
// is too long to read.

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

inline constexpr std::size_t QUOTED_MAX_BYTES = 64;

std::string quoteForMessage(std::string_view text);

}  // namespace host
