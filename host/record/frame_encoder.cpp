/*
 * Turns the recording options into what an encoder needs: the format comes from the file name, the
 * frame size and thread count from the settings, and makeFrameEncoder passes the settings on to
 * the maker for their format. One table of extensions serves both the lookup and the list of
 * formats, so the two agree. Nothing here keeps state between calls.
 */
#include "host/record/frame_encoder.h"

#include <algorithm>
#include <cctype>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "host/picture/picture_scaler.h"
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

// The cores this process may run on: fewer than the machine's under
// taskset or a container's CPU set.
int usableCores() {
#if defined(__linux__)
    // The call fails when the machine has more cores than cpu_set_t has bits; the count below then
    // stands in.
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) return CPU_COUNT(&cores);
#endif
    // May be 0 when the count is unknown; recordThreads raises that to 1.
    return static_cast<int>(std::thread::hardware_concurrency());
}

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
    // A slash after the last dot puts the dot in a directory's name: runs.d/take has no extension.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return std::nullopt;
    std::string extension(path.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const FormatName& f : FORMATS) {
        if (extension == f.extension) return f.format;
    }
    return std::nullopt;
}

int recordThreads(const RecordSettings& settings, int most) {
    // A count asked for is taken as it is, even above `most`.
    if (settings.threads > 0) return settings.threads;
    return std::clamp(usableCores(), 1, most);
}

int defaultRecordScale(RecordFormat format) { return format == RecordFormat::Mp4 ? 2 : 1; }

RecordSize recordSize(const RecordSettings& settings) {
    const int scale = std::clamp(settings.scale, 1, RECORD_MAX_SCALE);
    const bool carriesAspect = settings.format == RecordFormat::Webm || settings.format == RecordFormat::Mp4;
    // Every row is kept and every fifth row (at 1) shown twice: the shape
    // of the window, never a row lost. --aspect=square keeps the machine's
    // own 640 x 400.
    const bool stretch = settings.fourThree && !carriesAspect;
    // At scale 2 a 4:3 GIF is 1280 x 960, an MP4 1280 x 800.
    return RecordSize{PICTURE_WIDTH * scale, (stretch ? FOUR_THREE_HEIGHT : PICTURE_HEIGHT) * scale};
}

std::unique_ptr<FrameEncoder> makeFrameEncoder(const RecordSettings& settings, OutputFile& file, std::string& error) {
    switch (settings.format) {
        case RecordFormat::Gif: return makeGifEncoder(settings, file, error);
        case RecordFormat::Webp: return makeWebpEncoder(settings, file, error);
        case RecordFormat::Webm:
        case RecordFormat::Mp4: return makeVideoEncoder(settings, file, error);
    }
    // Reached only by a value outside the enum.
    error = "unknown recording format";
    return nullptr;
}

}  // namespace host
