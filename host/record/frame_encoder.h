#pragma once
// One encoder per recording format behind one small interface: frames of
// palette-indexed 640 x 400 pixels, each shown from its presentation time
// until the next frame's (the last until the end time given to finish()).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/io/output_file.h"
#include "host/picture/picture.h"
#include "host/record/frame_timing.h"

namespace host {

enum class RecordFormat { Gif, Webm, Mp4, Webp };

// The formats --record knows, as the user writes them: ".gif, .webm, ...".
std::string recordFormatList();
// The format a file name asks for by its extension (any letter case).
std::optional<RecordFormat> recordFormatForPath(std::string_view path);

inline constexpr int RECORD_MAX_SCALE = 4;
inline constexpr int RECORD_MAX_FPS = 100;

struct RecordSettings {
    RecordFormat format = RecordFormat::Gif;
    int scale = 1;          // whole multiple of 640 x 400, 1..RECORD_MAX_SCALE
    bool fourThree = true;  // show the pixels 1.2 times as tall as wide
    // At most this many frames a second, 1..RECORD_MAX_FPS: a frame shorter
    // than 1/maxFps gives its place to the one after it, so the recording
    // still lasts the run's time. 0: every frame the program shows.
    int maxFps = 0;
    // Threads an encoder may spread its frames over: 0 as many as help on
    // this machine; the file is the same with any number.
    int threads = 0;
    // Whether the encoder works on a thread of its own behind a queue of a
    // few frames (host/record/queued_encoder.h), where the recorder only
    // copies each picture; the file is the same either way. Never with a
    // single thread.
    bool queued = true;
};

struct RecordFrame {
    std::span<const std::uint8_t> pixels;    // 640 x 400 palette indexes, row by row
    std::span<const std::uint32_t> palette;  // 0xFFRRGGBB, at most 256 entries
    std::int64_t ptsNs = 0;                  // from the start of the recording
    // A frame that shows(ptsNs, the next frame's time) said the next
    // replaces: only its time counts, and it needs no pixels.
    bool replaced = false;
};

class FrameEncoder {
public:
    virtual ~FrameEncoder() = default;
    // Frames come in order of their times. False with a reason when the
    // encoder or the file failed; the recording is lost then.
    virtual bool add(const RecordFrame& frame, std::string& error) = 0;
    // Whether a frame added now at ptsNs would be shown when the next comes
    // at nextNs or later; false: the next one takes its place, so its
    // picture need not be taken.
    virtual bool shows(std::int64_t ptsNs, std::int64_t nextNs) const = 0;
    // The last frame lasts until endNs; everything is written and the file
    // closed, still under its temporary name. An encoder dropped without
    // finish() writes nothing more (the caller discards the file).
    virtual bool finish(std::int64_t endNs, std::string& error) = 0;
    // The frames the file holds so far (short frames merged into the next).
    virtual std::int64_t framesWritten() const = 0;
    // Where the frames added so far place the next: a copy fed the same
    // frames answers shows() as this encoder does.
    virtual FrameSchedule schedule() const = 0;
};

// An encoder writing into `file`, which stays owned by the caller and must
// outlive it.
std::unique_ptr<FrameEncoder> makeFrameEncoder(const RecordSettings& settings, OutputFile& file, std::string& error);

// An encoder's maker as its module hands it over (host/record/on_demand/).
using FrameEncoderMaker = std::unique_ptr<FrameEncoder> (*)(const RecordSettings&, OutputFile&, std::string&);

// The threads settings.threads asks for, 1 or more: when it asks for none,
// one a core this process may use, at most `most`. Four, as the codecs'
// threads, where more gain little and keep more memory about (each
// thread's own, and a frame in flight for each).
int recordThreads(const RecordSettings& settings, int most = 4);

// The --record-scale a format gets when none is given: 2 for MP4, whose
// yuv420p halves the colour resolution and would turn one-pixel outlines
// grey at 1; 1 for the rest.
int defaultRecordScale(RecordFormat format);

// The size frames are written at: 640 N wide; 400 N tall, or 480 N for 4:3
// in the formats that carry no aspect ratio (GIF, WebP), so that players
// show the monitor's shape; WebM and MP4 say the shape in their pixel aspect.
struct RecordSize {
    int width = PICTURE_WIDTH;
    int height = PICTURE_HEIGHT;
};
RecordSize recordSize(const RecordSettings& settings);

}  // namespace host
