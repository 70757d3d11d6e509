// The encoder of a build without giflib: --record of a GIF says it is not there.
#include <memory>
#include <string>

#include "host/record/gif_encoder.h"
#include "host/record/none/missing.h"

namespace host {

std::unique_ptr<FrameEncoder> makeGifEncoder(const RecordSettings&, OutputFile&, std::string& error) {
    return missingEncoder("giflib", error);
}

}  // namespace host
