#pragma once
// Base64 (RFC 4648, with padding): how the kitty graphics protocol carries
// its image data.

#include <cstdint>
#include <span>
#include <string>

namespace host {

std::string base64Encode(std::span<const std::uint8_t> bytes);

}  // namespace host
