#include "host/record/frame_encoder.h"

#include <algorithm>
#include <cctype>

#include "host/picture/picture_scaler.h"
#include "host/record/frame_timing.h"
#include "host/record/gif_encoder.h"
#include "host/record/video_encoder.h"
#include "host/record/webp_encoder.h"

namespace host {

namespace {

struct FormatName {
    const char* extension;
    RecordFormat format;
};

constexpr FormatName FORMATS[] = {
    {".gif", RecordFormat::Gif},
    {".webm", RecordFormat::Webm},
    {".mp4", RecordFormat::Mp4},
    {".webp", RecordFormat::Webp},
};

}  // namespace

std::string recordFormatList() {
    std::string list;
    for (const FormatName& f : FORMATS) {
        if (!list.empty()) list += ", ";
        list += f.extension;
    }
    return list;
}

std::optional<RecordFormat> recordFormatForPath(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return std::nullopt;
    std::string extension(path.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const FormatName& f : FORMATS) {
        if (extension == f.extension) return f.format;
    }
    return std::nullopt;
}

bool recordFormatIsLossless(RecordFormat format) { return format != RecordFormat::Mp4; }

RecordSize recordSize(const RecordSettings& settings) {
    const int scale = std::clamp(settings.scale, 1, RECORD_MAX_SCALE);
    const bool carriesAspect = settings.format == RecordFormat::Webm || settings.format == RecordFormat::Mp4;
    // At 1 the picture's own pixels; from 2 on, rows of 2 and 3 (or more)
    // give the monitor's shape without losing a row.
    const bool stretch = settings.fourThree && !carriesAspect && scale >= 2;
    return RecordSize{PICTURE_WIDTH * scale, (stretch ? FOUR_THREE_HEIGHT : PICTURE_HEIGHT) * scale};
}

std::unique_ptr<FrameEncoder> makeFrameEncoder(const RecordSettings& settings, OutputFile& file, std::string& error) {
    switch (settings.format) {
        case RecordFormat::Gif: return makeGifEncoder(settings, file, error);
        case RecordFormat::Webp: return makeWebpEncoder(settings, file, error);
        case RecordFormat::Webm:
        case RecordFormat::Mp4: return makeVideoEncoder(settings, file, error);
    }
    error = "unknown recording format";
    return nullptr;
}

TimedEncoder::TimedEncoder(const RecordSettings& settings, FrameTimeline timeline)
    : size_(recordSize(settings)),
      timeline_(timeline),
      sourceRows_(nearestMap(size_.height, PICTURE_HEIGHT)),
      sourceColumns_(nearestMap(size_.width, PICTURE_WIDTH)) {}

void TimedEncoder::scaleInto(const RecordFrame& frame, HeldPicture& picture) const {
    picture.palette.assign(frame.palette.begin(), frame.palette.end());
    const auto width = static_cast<std::size_t>(size_.width);
    picture.pixels.resize(width * static_cast<std::size_t>(size_.height));
    if (size_.width == PICTURE_WIDTH && size_.height == PICTURE_HEIGHT) {
        std::copy_n(frame.pixels.begin(), picture.pixels.size(), picture.pixels.begin());
        return;
    }
    for (int y = 0; y < size_.height; ++y) {
        std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * width;
        if (y > 0 && sourceRows_[static_cast<std::size_t>(y)] == sourceRows_[static_cast<std::size_t>(y) - 1]) {
            std::copy_n(row - width, width, row);
            continue;
        }
        const std::uint8_t* from =
            frame.pixels.data() + static_cast<std::size_t>(sourceRows_[static_cast<std::size_t>(y)]) * PICTURE_WIDTH;
        for (std::size_t x = 0; x < width; ++x) row[x] = from[sourceColumns_[x]];
    }
}

bool TimedEncoder::add(const RecordFrame& frame, std::string& error) {
    if (frame.pixels.size() < static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT ||
        frame.palette.empty() || frame.palette.size() > 256) {
        error = "recording: malformed frame";
        return false;
    }
    const std::int64_t ticks = std::max(timeline_.ticksAt(frame.ptsNs), lastTicks_);
    lastTicks_ = ticks;
    if (holding_ && ticks - held_.startTicks >= timeline_.minTicks()) {
        if (!encode(held_, ticks - held_.startTicks, error)) return false;
        holding_ = false;
    }
    // A held frame too short to show gives its place to this one.
    const std::int64_t start = holding_ ? held_.startTicks : ticks;
    scaleInto(frame, held_);
    held_.startTicks = start;
    holding_ = true;
    return true;
}

bool TimedEncoder::finish(std::int64_t endNs, std::string& error) {
    std::int64_t endTicks = std::max(timeline_.ticksAt(endNs), lastTicks_);
    if (holding_) {
        endTicks = std::max(endTicks, held_.startTicks + timeline_.minTicks());
        if (!encode(held_, endTicks - held_.startTicks, error)) return false;
        holding_ = false;
    }
    return close(endTicks, error);
}

}  // namespace host
