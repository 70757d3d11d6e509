#pragma once
// Animated WebP through libwebpmux: every frame lossless, only the rectangle
// that changed blended over the picture before, times in milliseconds.

#include <memory>
#include <string>

#include "host/record/frame_encoder.h"

namespace host {

std::unique_ptr<FrameEncoder> makeWebpEncoder(const RecordSettings& settings, OutputFile& file, std::string& error);

}  // namespace host
