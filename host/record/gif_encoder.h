#pragma once
// GIF, every byte of it our own (the LZW data as giflib writes it): the
// exact palette colours, only the rectangle that changed since the frame
// before (unchanged pixels in it transparent, which compresses well),
// delays in centiseconds, looping for ever. One thread: the coder costs
// less than handing frames to others would.

#include <memory>
#include <string>

#include "host/record/frame_encoder.h"
#include "host/record/timed_encoder.h"

namespace host {

// Browsers show a delay of 0 or 1 centisecond as 10: no frame is shorter
// than 2.
inline constexpr std::int64_t GIF_MIN_DELAY_CS = 2;

std::unique_ptr<FrameEncoder> makeGifEncoder(const RecordSettings& settings, OutputFile& file, std::string& error);

}  // namespace host
