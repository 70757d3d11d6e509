#pragma once
// Frames for terminals that speak the kitty graphics protocol: the picture
// as 24-bit RGB, deflated, in base64 chunks, always under one image id so
// each frame replaces the last.

#include <cstdint>
#include <span>
#include <string>

#include "host/terminal/render/terminal_layout.h"

namespace host {

inline constexpr int KITTY_IMAGE_ID = 98;
inline constexpr std::size_t KITTY_CHUNK_BYTES = 4096;  // base64 per escape, the protocol's limit

// `argb` is 640 x 400; the image is placed over `area`, cursor left alone.
std::string encodeKittyFrame(std::span<const std::uint32_t> argb, const CellArea& area);

// Removes the image and its data.
std::string kittyDeleteImage();

std::string base64Encode(std::span<const std::uint8_t> bytes);

}  // namespace host
