// The encoders of a build without giflib, FFmpeg and libwebp (the browser
// build, which refuses --record before a run): every format is missing.
#include <memory>
#include <string>

#include "host/record/gif_encoder.h"
#include "host/record/video_encoder.h"
#include "host/record/webp_encoder.h"

namespace host {

namespace {

std::unique_ptr<FrameEncoder> missing(const char* library, std::string& error) {
    error = std::string("this build cannot record (no ") + library + ")";
    return nullptr;
}

}  // namespace

std::unique_ptr<FrameEncoder> makeGifEncoder(const RecordSettings&, OutputFile&, std::string& error) {
    return missing("giflib", error);
}

std::unique_ptr<FrameEncoder> makeVideoEncoder(const RecordSettings&, OutputFile&, std::string& error) {
    return missing("FFmpeg", error);
}

std::unique_ptr<FrameEncoder> makeWebpEncoder(const RecordSettings&, OutputFile&, std::string& error) {
    return missing("libwebp", error);
}

std::string takeVideoLibraryMessages() { return {}; }

}  // namespace host
