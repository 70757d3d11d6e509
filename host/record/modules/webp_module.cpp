// The webp encoder as a module: what the program looks up when it loads it.
#include "host/record/webp_encoder.h"

extern "C" __attribute__((visibility("default"))) const host::FrameEncoderMaker crawlers_webp_encoder =
    host::makeWebpEncoder;
