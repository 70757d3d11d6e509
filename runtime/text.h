#pragma once
// Texts are byte strings. Japanese text is Shift-JIS; bytes compare unsigned.

#include <string>

namespace rt {

using Text = std::string;

}  // namespace rt
