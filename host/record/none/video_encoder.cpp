// The encoder of a build without FFmpeg: --record of a WebM or an MP4 says it is not there.
#include <memory>
#include <string>

#include "host/record/none/missing.h"
#include "host/record/video_encoder.h"

namespace host {

std::unique_ptr<FrameEncoder> makeVideoEncoder(const RecordSettings&, OutputFile&, std::string& error) {
    return missingEncoder("FFmpeg", error);
}

std::string takeVideoLibraryMessages() { return {}; }

}  // namespace host
