#pragma once
// Text from outside (an option's value, a key script, a path) as a message
// shows it: cut short, at a character's boundary, when it is too long to
// read, and with control bytes written out (\n, \x1b), so that what reaches
// the terminal is only the message.

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

inline constexpr std::size_t QUOTED_MAX_BYTES = 64;
// Paths are longer as a rule: a whole one is worth showing up to here.
inline constexpr std::size_t PATH_SHOWN_MAX_BYTES = 512;

// In single quotes: 'value', or 'valu...' (N bytes).
std::string quoteForMessage(std::string_view text);
// As it is, or cut the same way without the quotes: /a/b... (N bytes).
std::string pathForMessage(std::string_view path);

}  // namespace host
