// The encoder of a build without libwebp: --record of a WebP says it is not there.
#include <memory>
#include <string>

#include "host/record/none/missing.h"
#include "host/record/webp_encoder.h"

namespace host {

std::unique_ptr<FrameEncoder> makeWebpEncoder(const RecordSettings&, OutputFile&, std::string& error) {
    return missingEncoder("libwebp", error);
}

}  // namespace host
