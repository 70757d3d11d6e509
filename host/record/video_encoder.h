#pragma once
// WebM (VP9, lossless RGB) and MP4 (H.264, yuv420p for every player) through
// libavformat and libavcodec. Each program frame is one video frame with its
// own time and duration (variable frame rate): the total is exact, a pause is
// one long frame, and no picture is dropped or doubled.

#include <memory>
#include <string>

#include "host/record/frame_encoder.h"

namespace host {

std::unique_ptr<FrameEncoder> makeVideoEncoder(const RecordSettings& settings, OutputFile& file, std::string& error);

// What the libraries said while encoding (warnings and errors only), for
// stderr when something failed.
std::string takeVideoLibraryMessages();

}  // namespace host
