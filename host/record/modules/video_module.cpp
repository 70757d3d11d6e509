// The WebM and MP4 encoder as a module: what the program looks up when it
// loads it.
#include <string>

#include "host/record/video_encoder.h"

extern "C" __attribute__((visibility("default"))) const host::FrameEncoderMaker crawlers_video_encoder =
    host::makeVideoEncoder;
extern "C" __attribute__((visibility("default")))
std::string (*const crawlers_video_messages)() = host::takeVideoLibraryMessages;
