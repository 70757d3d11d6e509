#pragma once
// Stand-ins for the encoders whose library a build lacks (the browser build
// has none of them; the Windows build has no FFmpeg): the format is there
// for the command line and says at --record that it cannot be made.

#include <memory>
#include <string>

#include "host/record/frame_encoder.h"

namespace host {

inline std::unique_ptr<FrameEncoder> missingEncoder(const char* library, std::string& error) {
    error = std::string("this build cannot record (no ") + library + ")";
    return nullptr;
}

}  // namespace host
