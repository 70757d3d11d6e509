// The gif encoder as a module: what the program looks up when it loads it.
#include "host/record/gif_encoder.h"

extern "C" __attribute__((visibility("default"))) const host::FrameEncoderMaker crawlers_gif_encoder =
    host::makeGifEncoder;
