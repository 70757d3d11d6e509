// Recordings: times in each format's unit with the remainder carried, the
// changed rectangle, the file that appears only when complete, and whole
// runs decoded again with the formats' own libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gif_lib.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <sys/resource.h>
#include <sys/stat.h>
#include <webp/demux.h>
#include <webp/mux.h>

#include "app/driver.h"
#include "host/io/output_file.h"
#include "host/picture/picture.h"
#include "host/record/changed_rect.h"
#include "host/record/frame_encoder.h"
#include "host/record/frame_timing.h"
#include "host/record/gif_encoder.h"
#include "host/record/progress.h"
#include "host/record/queued_encoder.h"
#include "host/record/recorder.h"
#include "host/record/timed_encoder.h"
#include "host/record/yuv420.h"
#include "host/script/key_script.h"
#include "machine/machine.h"
#include "support/giflib_reference.h"
#include "support/program.h"
#include "support/scripted_host.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t MS = 1'000'000;
constexpr std::size_t FRAME_PIXELS = static_cast<std::size_t>(host::PICTURE_WIDTH) * host::PICTURE_HEIGHT;

// A folder of its own for each test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "record_test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(path_)) out.push_back(entry.path().filename().string());
        return out;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Which frames an encoder was given to write, and for how long.
class TimesEncoder : public host::TimedEncoder {
public:
    TimesEncoder(host::FrameTimeline timeline) : TimedEncoder(host::RecordSettings{}, timeline) {}
    std::vector<std::int64_t> starts, durations;
    std::vector<std::uint8_t> firstPixels;
    std::int64_t endTicks = -1;

protected:
    bool encode(const host::HeldPicture& p, std::int64_t duration, std::string&) override {
        starts.push_back(p.startTicks);
        durations.push_back(duration);
        firstPixels.push_back(p.pixels[0]);
        return true;
    }
    bool close(std::int64_t end, std::string&) override {
        endTicks = end;
        return true;
    }
};

std::vector<std::uint8_t> flatFrame(std::uint8_t index) { return std::vector<std::uint8_t>(FRAME_PIXELS, index); }
const std::vector<std::uint32_t> PALETTE = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFFFFu};
// PALETTE's first two colours the other way round: the same indexes show
// other colours.
const std::vector<std::uint32_t> SWAPPED = {0xFFFF0000u, 0xFF000000u, 0xFF00FF00u, 0xFFFFFFFFu};

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(RecordTiming, CentisecondsCarryTheRemainderSoTheTotalStaysExact) {
    // 200 frames of 19.6 ms: each rounded alone would give 2 cs, 4.00 s.
    TimesEncoder encoder(host::FrameTimeline(10 * MS, host::GIF_MIN_DELAY_CS));
    std::string error;
    for (int i = 0; i < 200; ++i) {
        const auto pixels = flatFrame(static_cast<std::uint8_t>(i % 2));
        ASSERT_TRUE(encoder.add({pixels, PALETTE, i * 19'600'000LL}, error));
    }
    ASSERT_TRUE(encoder.finish(200 * 19'600'000LL, error));
    std::int64_t total = 0;
    for (std::int64_t d : encoder.durations) {
        EXPECT_GE(d, host::GIF_MIN_DELAY_CS);
        total += d;
    }
    EXPECT_EQ(total, 392);
    EXPECT_EQ(encoder.endTicks, 392);
    // A frame that would last 1 cs gives its place to the next one.
    EXPECT_LT(encoder.durations.size(), 200u);
    EXPECT_GT(encoder.durations.size(), 190u);
}

TEST(RecordTiming, ShortFramesMergeAndTheLastOneLastsAtLeastTheMinimum) {
    struct Case {
        std::vector<std::int64_t> ptsNs;
        std::int64_t endNs;
        std::vector<std::int64_t> starts, durations;
        std::vector<std::uint8_t> shown;  // which frame's picture each written frame is
    };
    const Case cases[] = {
        {{0, 20 * MS, 40 * MS}, 60 * MS, {0, 2, 4}, {2, 2, 2}, {0, 1, 2}},
        // 14 ms after the first (1 cs): the first is dropped, the second takes its place.
        {{0, 14 * MS, 24 * MS}, 60 * MS, {0, 2}, {2, 4}, {1, 2}},
        // Mind the minimum: 0 and 5 ms round to 0 and 1 cs.
        {{0, 5 * MS, 30 * MS}, 50 * MS, {0, 3}, {3, 2}, {1, 2}},
        // Ending at once: the last frame still lasts the minimum.
        {{0}, 0, {0}, {2}, {0}},
        // A pause: one long frame.
        {{0, 20 * MS}, 5'020 * MS, {0, 2}, {2, 500}, {0, 1}},
    };
    for (const Case& c : cases) {
        TimesEncoder encoder(host::FrameTimeline(10 * MS, host::GIF_MIN_DELAY_CS));
        std::string error;
        for (std::size_t i = 0; i < c.ptsNs.size(); ++i) {
            const auto pixels = flatFrame(static_cast<std::uint8_t>(i));
            ASSERT_TRUE(encoder.add({pixels, PALETTE, c.ptsNs[i]}, error));
        }
        ASSERT_TRUE(encoder.finish(c.endNs, error));
        EXPECT_EQ(encoder.starts, c.starts);
        EXPECT_EQ(encoder.durations, c.durations);
        EXPECT_EQ(encoder.firstPixels, c.shown);
    }
}

TEST(RecordGif, ChangedRectangleHoldsEveryChangeAndNothingMore) {
    constexpr int W = 8, H = 6;
    struct Case {
        std::vector<std::pair<int, int>> changed;
        host::PixelRect rect;
    };
    const Case cases[] = {
        {{}, {0, 0, 0, 0}},
        {{{3, 2}}, {3, 2, 1, 1}},
        {{{0, 0}, {7, 5}}, {0, 0, 8, 6}},
        {{{6, 1}, {2, 4}}, {2, 1, 5, 4}},
        {{{7, 0}}, {7, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> a(W * H, 0), b(W * H, 0);
        for (auto [x, y] : c.changed) b[static_cast<std::size_t>(y * W + x)] = 5;
        EXPECT_EQ(host::changedRect(a.data(), b.data(), W, H), c.rect);
    }
}

// Rows searched many bytes at a time: changes on either side of each
// block's edge, in rows shorter than a block and rows that end in part of
// one, found as a pixel-by-pixel search finds them.
TEST(RecordGif, ChangedRectangleInWideRowsIsThePixelByPixelOne) {
    std::mt19937 random(3);
    for (const int width : {1, 7, 15, 16, 17, 33, 640, 641}) {
        const int height = 5;
        for (int round = 0; round < 200; ++round) {
            std::vector<std::uint8_t> a(static_cast<std::size_t>(width * height));
            for (std::uint8_t& p : a) p = static_cast<std::uint8_t>(random() % 3);
            std::vector<std::uint8_t> b = a;
            const int changes = static_cast<int>(random() % 4);
            for (int k = 0; k < changes; ++k) b[random() % b.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
            int left = width, right = 0, top = height, bottom = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const auto at = static_cast<std::size_t>(y * width + x);
                    if (a[at] == b[at]) continue;
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
            }
            const host::PixelRect expected =
                right == 0 ? host::PixelRect{} : host::PixelRect{left, top, right - left, bottom - top};
            ASSERT_EQ(host::changedRect(a.data(), b.data(), width, height), expected) << width << " round " << round;
        }
    }
}

TEST(RecordFormats, ChosenByExtensionInAnyCase) {
    using host::RecordFormat;
    EXPECT_EQ(host::recordFormatForPath("a.gif"), RecordFormat::Gif);
    EXPECT_EQ(host::recordFormatForPath("dir.x/run.WebM"), RecordFormat::Webm);
    EXPECT_EQ(host::recordFormatForPath("/tmp/a.mp4"), RecordFormat::Mp4);
    EXPECT_EQ(host::recordFormatForPath("a.b.webp"), RecordFormat::Webp);
    for (const char* bad : {"a.png", "gif", "a.gif/", "dir.gif/run", "a.", ""}) {
        EXPECT_FALSE(host::recordFormatForPath(bad)) << bad;
    }
    EXPECT_EQ(host::recordFormatList(), ".gif, .webm, .mp4, .webp");
}

TEST(RecordFormats, SizeStretchesRowsForFourThreeOnlyWhereNoAspectIsCarried) {
    using host::RecordFormat;
    struct Case {
        RecordFormat format;
        int scale;
        bool fourThree;
        int width, height;
    };
    const Case cases[] = {
        {RecordFormat::Gif, 1, true, 640, 480},    {RecordFormat::Gif, 1, false, 640, 400},
        {RecordFormat::Gif, 2, true, 1280, 960},   {RecordFormat::Webp, 1, true, 640, 480},
        {RecordFormat::Webp, 3, true, 1920, 1440}, {RecordFormat::Webp, 2, false, 1280, 800},
        {RecordFormat::Webm, 2, true, 1280, 800},  {RecordFormat::Mp4, 1, true, 640, 400},
    };
    for (const Case& c : cases) {
        const host::RecordSize size = host::recordSize({c.format, c.scale, c.fourThree});
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
    EXPECT_EQ(host::defaultRecordScale(RecordFormat::Mp4), 2);
    for (RecordFormat f : {RecordFormat::Gif, RecordFormat::Webm, RecordFormat::Webp}) {
        EXPECT_EQ(host::defaultRecordScale(f), 1);
    }
}

TEST(RecordOutputFile, AppearsOnlyWhenCommittedWithTheUsualMode) {
    TempFolder folder;
    const std::string target = folder.file("out.gif");
    std::string error;
    {
        host::OutputFile file;
        ASSERT_TRUE(file.open(target, error)) << error;
        ASSERT_TRUE(file.write("abc", 3));
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(folder.names().size(), 1u);
        EXPECT_EQ(folder.names()[0].rfind(".out.gif.part-", 0), 0u);
        // Dropped without a commit: nothing is left.
    }
    EXPECT_TRUE(folder.names().empty());

    const mode_t mask = umask(022);
    host::OutputFile file;
    ASSERT_TRUE(file.open(target, error)) << error;
    ASSERT_TRUE(file.write("abc", 3));
    ASSERT_TRUE(file.commit(error)) << error;
    umask(mask);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.gif"});
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(info.st_size, 3);
}

TEST(RecordOutputFile, ReplacesASymlinkInsteadOfWritingThroughIt) {
    TempFolder folder;
    const std::string victim = folder.file("victim");
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, folder.file("out.webp"));
    host::OutputFile file;
    std::string error;
    ASSERT_TRUE(file.open(folder.file("out.webp"), error));
    ASSERT_TRUE(file.write("new", 3));
    ASSERT_TRUE(file.commit(error));
    EXPECT_FALSE(fs::is_symlink(folder.file("out.webp")));
    std::string kept;
    std::ifstream(victim) >> kept;
    EXPECT_EQ(kept, "keep");
}

TEST(RecordOutputFile, AFolderThatCannotBeWrittenOrAFolderAtTheTargetFailsAtOpen) {
    host::OutputFile file;
    std::string error;
    EXPECT_FALSE(file.open("/nonexistent-folder/out.gif", error));
    EXPECT_NE(error.find("cannot write /nonexistent-folder/out.gif"), std::string::npos) << error;
    TempFolder folder;
    fs::create_directory(folder.file("taken.gif"));
    EXPECT_FALSE(file.open(folder.file("taken.gif"), error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
    EXPECT_EQ(folder.names(), std::vector<std::string>{"taken.gif"});
}

TEST(RecordProgress, CountsToWhereTheRunEnds) {
    struct Case {
        std::int64_t frames, recordedMs;
        host::ProgressGoal goal;
        std::int64_t wallMs;
        int bar;
        const char* line;
    };
    const Case cases[] = {
        {2550,
         45'000,
         {180'000 * MS, 0},
         1'000,
         8,
         "recording [##......] 2550 frames, 45.0 s of 180 s, about 3 s left"},
        {0, 0, {180'000 * MS, 0}, 0, 4, "recording [....] 0 frames, 0.0 s of 180 s"},
        // Past the end (a key still to come): the bar is full, nothing is left.
        {10, 200'000, {180'000 * MS, 0}, 5, 2, "recording [##] 10 frames, 200.0 s of 180 s, about 0 s left"},
        // A key at a time: its time, with tenths where there are any.
        {1000, 30'000, {60'000 * MS, 0}, 2'000, 4, "recording [##..] 1000 frames, 30.0 s of 60 s, about 2 s left"},
        {10, 1'000, {2'500 * MS, 0}, 100, 5, "recording [##...] 10 frames, 1.0 s of 2.5 s, about 0 s left"},
        // A key at a frame, the time limit behind it.
        {100, 1'960, {180'000 * MS, 400}, 1'000, 4, "recording [#...] 100 of 400 frames, 2.0 s, about 3 s left"},
        // --repeat with no key to end it: no end to count to.
        {9180, 180'000, {0, 0}, 1'000, 4, "recording 9180 frames, 180.0 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::progressLine(c.frames, c.recordedMs * MS, c.goal, c.wallMs * MS, c.bar), c.line);
    }
    EXPECT_EQ(host::recordingSummary("run.webm", 2931, 59'800 * MS, 4'200'000),
              "recorded 'run.webm': 2931 frames, 59.8 s, 4.2 MB");
    EXPECT_EQ(host::recordingSummary("a.gif", 5, 98 * MS, 9'500), "recorded 'a.gif': 5 frames, 0.1 s, 10 KB");
}

TEST(RecordProgress, TheKeyThatEndsTheRunIsFoundInTheScript) {
    using Kind = host::ScriptedEnd::Kind;
    struct Case {
        const char* keys;
        Kind kind;
        std::int64_t at;
    };
    const Case cases[] = {
        {"", Kind::None, 0},
        {"500:STOP", Kind::Frame, 500},
        {"@60:STOP", Kind::Time, 60'000 * MS},
        {"@2.5:a", Kind::Time, 2'500 * MS},
        // A pause and the key that ends it do not end the run.
        {"10:CTRL+S,@1.5:a,50:STOP", Kind::Frame, 50},
        {"10:CTRL+S,@1.5:SHIFT,@2:INS,@3:b,@4:c", Kind::Time, 4'000 * MS},
        // STOP ends a pause and the run with it; keys after the end do nothing.
        {"10:CTRL+S,@3:STOP,@9:a", Kind::Time, 3'000 * MS},
        // Shift keys alone and GRPH+CTRL+S are no key for the program.
        {"5:SHIFT,6:CTRL,7:GRPH+CTRL+S,8:CAPS", Kind::None, 0},
        {"5:SHIFT,9:x", Kind::Frame, 9},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto script = host::KeyScript::parse(c.keys, error);
        ASSERT_TRUE(script) << c.keys << ": " << error;
        const host::ScriptedEnd end = script->end();
        EXPECT_EQ(end.kind, c.kind) << c.keys;
        EXPECT_EQ(end.at, c.at) << c.keys;
    }
}

// The whole program, headless, recorded as the front ends record it.
class RecordingHost : public testing_support::ScriptedHost {
public:
    RecordingHost(const std::string& keys, host::Recorder& recorder) : ScriptedHost(keys), recorder_(recorder) {}
    void frameStarting(machine::Machine& m, std::int32_t frame) override {
        ScriptedHost::frameStarting(m, frame);
        if (frame == 1) firstFrameNs = m.clock.emulatedNs();
        recorder_.frameStarting(m, offsetNs + m.clock.emulatedNs());
    }
    std::int64_t firstFrameNs = -1;
    std::int64_t offsetNs = 0;  // the runs before this one (--repeat)

private:
    host::Recorder& recorder_;
};

struct RecordedRun {
    std::vector<std::uint32_t> lastPicture;  // as --screenshot takes it
    std::int64_t framesNs = 0;               // first frame's start to the shut-down's clear
    std::int64_t endNs = 0;                  // the clear on the recording's clock
};

// One run of the program into `recorder`, its clock `offsetNs` on from the
// recording's (as --repeat goes on).
RecordedRun recordInto(host::Recorder& recorder, const std::string& keys, std::int64_t offsetNs = 0) {
    machine::Machine m;
    m.clock.start(machine::Clock::Source::Emulated, 12LL * 3600 * 1'000'000'000);
    RecordingHost hostPort(keys, recorder);
    hostPort.offsetNs = offsetNs;
    m.attachHost(&hostPort);
    RecordedRun out;
    out.lastPicture.resize(FRAME_PIXELS);
    struct Hook {
        machine::Machine* m;
        host::Recorder* recorder;
        RecordedRun* out;
        RecordingHost* hostPort;
    } hook{&m, &recorder, &out, &hostPort};
    m.graphics.setClearHook(
        [](void* context) {
            auto* h = static_cast<Hook*>(context);
            host::composePicture(*h->m, h->out->lastPicture);
            h->recorder->lastPicture(*h->m, h->hostPort->offsetNs + h->m->clock.emulatedNs());
            h->out->framesNs = h->m->clock.emulatedNs() - h->hostPort->firstFrameNs;
            h->out->endNs = h->hostPort->offsetNs + h->m->clock.emulatedNs();
        },
        &hook);
    testing_support::runProgram(m, app::crawlersMain);
    m.graphics.setClearHook(nullptr, nullptr);
    if (offsetNs == 0) return out;
    std::string error;
    EXPECT_TRUE(recorder.finish(m, out.endNs, error)) << error;
    return out;
}

RecordedRun recordRun(const std::string& path, const host::RecordSettings& settings, const std::string& keys) {
    host::Recorder recorder;
    std::string error;
    EXPECT_TRUE(recorder.open(path, settings, 0, error)) << error;
    RecordedRun out = recordInto(recorder, keys);
    machine::Machine unused;
    EXPECT_TRUE(recorder.finish(unused, out.endNs, error)) << error;
    return out;
}

// Every frame of a GIF composed as a viewer does; the delays in centiseconds.
struct DecodedGif {
    int width = 0, height = 0;
    std::vector<int> delays;
    std::vector<std::uint32_t> last;
};

DecodedGif decodeGif(const std::string& path) {
    DecodedGif out;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "not a GIF";
        if (gif) DGifCloseFile(gif, &code);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.last.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        out.delays.push_back(control.DelayTime);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        for (int y = 0; y < image.ImageDesc.Height; ++y) {
            for (int x = 0; x < image.ImageDesc.Width; ++x) {
                const int index = image.RasterBits[y * image.ImageDesc.Width + x];
                if (index == control.TransparentColor) continue;
                const GifColorType c = map->Colors[index];
                out.last[static_cast<std::size_t>((image.ImageDesc.Top + y) * out.width + image.ImageDesc.Left + x)] =
                    0xFF000000u | c.Red << 16 | c.Green << 8 | c.Blue;
            }
        }
    }
    DGifCloseFile(gif, &code);
    return out;
}

struct DecodedWebp {
    int frames = 0;
    int endMs = 0;
    std::vector<std::uint32_t> last;
    std::vector<std::vector<std::uint32_t>> pictures;  // each frame's, when asked for
};

DecodedWebp decodeWebp(const std::string& path, bool everyPicture = false) {
    const std::string bytes = fileBytes(path);
    WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;  // 0xAARRGGBB words on a little-endian host
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    DecodedWebp out;
    if (decoder == nullptr) {
        ADD_FAILURE() << "not a WebP";
        return out;
    }
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder) && WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) {
        ++out.frames;
        out.endMs = timestamp;
        if (everyPicture) {
            const auto* argb = reinterpret_cast<const std::uint32_t*>(pixels);
            out.pictures.emplace_back(argb, argb + static_cast<std::size_t>(info.canvas_width) * info.canvas_height);
        }
    }
    if (pixels != nullptr) {
        out.last.resize(static_cast<std::size_t>(info.canvas_width) * info.canvas_height);
        std::memcpy(out.last.data(), pixels, out.last.size() * 4);
    }
    WebPAnimDecoderDelete(decoder);
    return out;
}

// Where each frame of a WebP file goes on the canvas.
std::vector<host::PixelRect> webpFrameRects(const std::string& path) {
    const std::string bytes = fileBytes(path);
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    std::vector<host::PixelRect> rects;
    WebPDemuxer* demux = WebPDemux(&data);
    WebPIterator frame;
    if (demux != nullptr && WebPDemuxGetFrame(demux, 1, &frame)) {
        do {
            rects.push_back({frame.x_offset, frame.y_offset, frame.width, frame.height});
        } while (WebPDemuxNextFrame(&frame));
        WebPDemuxReleaseIterator(&frame);
    }
    WebPDemuxDelete(demux);
    return rects;
}

// The file as libwebpmux lays out the same frames: what the recorder
// wrote as the frames came must be byte for byte what the muxer would
// assemble from them at the end.
void expectAsTheMuxerAssemblesIt(const std::string& path) {
    const std::string bytes = fileBytes(path);
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPMux* mux = WebPMuxCreate(&data, 0);
    ASSERT_NE(mux, nullptr) << path;
    WebPData assembled;
    WebPDataInit(&assembled);
    ASSERT_EQ(WebPMuxAssemble(mux, &assembled), WEBP_MUX_OK);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(assembled.bytes), assembled.size) == bytes) << path;
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
}

// An encoder writing `name` in a scratch folder, as the recorder drives
// one; finish() ends it and puts the file in place.
struct EncoderFile {
    TempFolder folder;
    std::string path;
    host::OutputFile file;
    std::unique_ptr<host::FrameEncoder> encoder;
    std::string error;

    EncoderFile(const char* name, const host::RecordSettings& settings) : path(folder.file(name)) {
        if (file.open(path, error)) encoder = host::makeFrameEncoder(settings, file, error);
    }
    bool add(const host::RecordFrame& frame) { return encoder->add(frame, error); }
    bool finish(std::int64_t endNs) {
        if (!encoder->finish(endNs, error)) return false;
        encoder.reset();
        return file.commit(error);
    }
};

TEST(RecordGif, APaletteChangeIsShownAndTheFramesAfterItStillCompose) {
    EncoderFile out("palette.gif", {host::RecordFormat::Gif, 1, false});
    ASSERT_TRUE(out.encoder) << out.error;
    auto ones = flatFrame(1);
    ASSERT_TRUE(out.add({ones, PALETTE, 0}));
    ASSERT_TRUE(out.add({ones, SWAPPED, 20 * MS}));
    ones[1000] = 2;
    ASSERT_TRUE(out.add({ones, PALETTE, 40 * MS}));
    ASSERT_TRUE(out.finish(60 * MS)) << out.error;
    const DecodedGif gif = decodeGif(out.path);
    ASSERT_EQ(gif.delays, (std::vector<int>{2, 2, 2}));
    std::vector<std::uint32_t> expected(FRAME_PIXELS, PALETTE[1]);
    expected[1000] = PALETTE[2];
    EXPECT_TRUE(gif.last == expected);
}

// The encoder writes its files itself: each is the file giflib writes
// again from what it reads in it, header, colour tables, extensions and
// LZW data alike. Palettes of every table size, a palette of its own for a
// frame, no transparent index left in 256 colours, frames that change
// nothing, a hold longer than one delay, and the program's own run.
TEST(RecordGif, EachFileIsTheOneGiflibWritesFromIt) {
    auto bytesOf = [](const std::string& path) {
        const std::string bytes = fileBytes(path);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    auto greys = [](std::size_t count) {
        std::vector<std::uint32_t> palette(count);
        for (std::size_t i = 0; i < count; ++i) palette[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010101u);
        return palette;
    };
    // The colour table holds one entry more, the transparent index, but
    // never more than 256.
    const std::pair<std::size_t, int> tables[] = {{1, 1},  {2, 2},   {4, 3},   {16, 5},
                                                  {17, 5}, {100, 7}, {255, 8}, {256, 8}};
    for (const auto& [colours, bits] : tables) {
        EncoderFile out("palettes.gif", {host::RecordFormat::Gif, 1, true});
        ASSERT_TRUE(out.encoder) << out.error;
        const std::vector<std::uint32_t> first = greys(colours);
        auto pixels = flatFrame(0);
        std::int64_t ms = 0;
        ASSERT_TRUE(out.add({pixels, first, ms}));
        for (std::size_t i = 0; i < 2 * colours; ++i) {
            pixels[(i * 7919) % FRAME_PIXELS] = static_cast<std::uint8_t>(i % colours);
            ASSERT_TRUE(out.add({pixels, first, ms += 20}));
        }
        ASSERT_TRUE(out.add({pixels, first, ms += 20}));
        ASSERT_TRUE(out.add({pixels, SWAPPED, ms += 20}));
        ASSERT_TRUE(out.add({pixels, greys(256), ms += 20}));
        pixels[5] = 3;
        ASSERT_TRUE(out.add({pixels, first, ms += 20}));
        ASSERT_TRUE(out.finish((ms + 2 * 655'350 + 30) * MS)) << out.error;
        const std::vector<std::uint8_t> file = bytesOf(out.path);
        ASSERT_GT(file.size(), 13u);
        EXPECT_EQ((file[10] & 7) + 1, bits) << colours << " colours";
        EXPECT_TRUE(testing_support::giflibRewritten(file) == file) << colours << " colours";
    }
    TempFolder folder;
    const std::string path = folder.file("run.gif");
    recordRun(path, {host::RecordFormat::Gif, 1, true}, "150:STOP");
    const std::vector<std::uint8_t> file = bytesOf(path);
    EXPECT_GT(file.size(), 100'000u);
    EXPECT_TRUE(testing_support::giflibRewritten(file) == file);
}

// A hold longer than a GIF delay holds (655.35 s) goes on in frames that
// change nothing, also after a palette change, and keeps its time.
TEST(RecordGif, ALongHoldKeepsItsTimeAndItsPicture) {
    EncoderFile out("long.gif", {host::RecordFormat::Gif, 1, false});
    ASSERT_TRUE(out.encoder) << out.error;
    auto ones = flatFrame(1);
    ASSERT_TRUE(out.add({ones, PALETTE, 0}));
    ones[1000] = 2;
    ASSERT_TRUE(out.add({ones, SWAPPED, 20 * MS}));
    const std::int64_t holdCs = 2 * 65535 + 8930;
    ASSERT_TRUE(out.finish((20 + holdCs * 10) * MS)) << out.error;
    const DecodedGif gif = decodeGif(out.path);
    EXPECT_EQ(gif.delays, (std::vector<int>{2, 65535, 65535, 8930}));
    std::vector<std::uint32_t> expected(FRAME_PIXELS, SWAPPED[1]);
    expected[1000] = SWAPPED[2];
    EXPECT_TRUE(gif.last == expected);
}

// --record-fps: frames closer than 1/fps give their place to the next, the
// picture at each sample is the latest and the whole still lasts its time.
TEST(RecordTiming, AFrameRateCapMergesFramesAndKeepsTheTotal) {
    struct Case {
        int fps;
        std::vector<int> delays;
    };
    // clang-format off
    const Case cases[] = {
        {10, std::vector<int>(10, 10)},
        {30, std::vector<int>(25, 4)},  // 3.3 cs rounds up: at most 30 a second
        {15, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 4}},  // the last one ends with the run
        {0, std::vector<int>(50, 2)},
    };
    // clang-format on
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.file("capped.gif");
        host::OutputFile file;
        std::string error;
        ASSERT_TRUE(file.open(path, error));
        host::RecordSettings settings{host::RecordFormat::Gif, 1, false};
        settings.maxFps = c.fps;
        auto encoder = host::makeFrameEncoder(settings, file, error);
        ASSERT_TRUE(encoder);
        auto pixels = flatFrame(0);
        for (int i = 0; i < 50; ++i) {
            pixels[static_cast<std::size_t>(i)] = 1;
            ASSERT_TRUE(encoder->add({pixels, PALETTE, i * 20 * MS}, error));
        }
        ASSERT_TRUE(encoder->finish(1000 * MS, error));
        encoder.reset();
        ASSERT_TRUE(file.commit(error)) << error;
        const DecodedGif gif = decodeGif(path);
        EXPECT_EQ(gif.delays, c.delays) << c.fps;
        std::vector<std::uint32_t> expected(FRAME_PIXELS, PALETTE[0]);
        std::fill_n(expected.begin(), 50, PALETTE[1]);
        EXPECT_TRUE(gif.last == expected) << c.fps;
    }
}

// A frame the encoder says the next replaces needs no picture: given only
// its time, the file is byte for byte the one every picture makes.
TEST(RecordTiming, FramesSaidToBeReplacedNeedOnlyTheirTime) {
    // Irregular times in ms: two at once, gaps shorter and longer than a
    // capped frame, a long hold.
    const std::vector<std::int64_t> times = {0, 20, 20, 35, 60, 61, 80, 200, 210, 215, 260, 1500, 1510, 1540};
    const std::int64_t endNs = 1600 * MS;
    for (const host::RecordFormat format : {host::RecordFormat::Gif, host::RecordFormat::Webp}) {
        for (const int fps : {0, 10, 33}) {
            host::RecordSettings settings{format, 1, false};
            settings.maxFps = fps;
            const char* name = format == host::RecordFormat::Gif ? "run.gif" : "run.webp";
            EncoderFile every(name, settings);
            EncoderFile needed(name, settings);
            ASSERT_TRUE(every.encoder && needed.encoder);
            auto pixels = flatFrame(0);
            int replaced = 0;
            for (std::size_t i = 0; i < times.size(); ++i) {
                pixels[i * 7] = static_cast<std::uint8_t>(1 + i % 3);
                const std::int64_t pts = times[i] * MS;
                const std::int64_t next = i + 1 < times.size() ? times[i + 1] * MS : endNs;
                ASSERT_TRUE(every.add({pixels, PALETTE, pts})) << every.error;
                const bool shown = i + 1 == times.size() || needed.encoder->shows(pts, next);
                replaced += shown ? 0 : 1;
                ASSERT_TRUE(
                    needed.add(shown ? host::RecordFrame{pixels, PALETTE, pts} : host::RecordFrame{{}, {}, pts, true}))
                    << needed.error << " fps " << fps << " frame " << i;
            }
            ASSERT_TRUE(every.finish(endNs)) << every.error;
            ASSERT_TRUE(needed.finish(endNs)) << needed.error;
            EXPECT_GT(replaced, 0) << fps;
            EXPECT_TRUE(fileBytes(every.path) == fileBytes(needed.path)) << name << " fps " << fps;
        }
    }
}

// Only the changed rectangle of a frame is encoded: a whole new palette, no
// change at all, one pixel at odd coordinates (frames start at even ones)
// and a hold longer than one frame's duration can be.
TEST(RecordWebp, ChangedRectanglesComposeIntoEachPictureAndLongHoldsKeepTheirTime) {
    EncoderFile out("parts.webp", {host::RecordFormat::Webp, 1, false});
    ASSERT_TRUE(out.encoder) << out.error;
    auto ones = flatFrame(1);
    ASSERT_TRUE(out.add({ones, PALETTE, 0}));
    ASSERT_TRUE(out.add({ones, SWAPPED, 20 * MS}));
    ASSERT_TRUE(out.add({ones, SWAPPED, 40 * MS}));
    const std::size_t odd = 3 * 640 + 5;
    ones[odd] = 2;
    ASSERT_TRUE(out.add({ones, SWAPPED, 60 * MS}));
    const std::int64_t fiveHoursMs = 5LL * 3600 * 1000;
    ASSERT_TRUE(out.finish((60 + fiveHoursMs) * MS)) << out.error;
    const DecodedWebp webp = decodeWebp(out.path);
    EXPECT_EQ(webp.frames, 5);
    EXPECT_EQ(webp.endMs, 60 + fiveHoursMs);
    std::vector<std::uint32_t> expected(FRAME_PIXELS, SWAPPED[1]);
    expected[odd] = SWAPPED[2];
    EXPECT_TRUE(webp.last == expected);
    expectAsTheMuxerAssemblesIt(out.path);
}

// A frame is the smallest rectangle, at even offsets, holding every pixel
// whose colour changed, whatever its index did: two indexes of one colour,
// an index past the palette's end (black), a palette that changes under
// unchanged indexes, changes in the last column and row and on either
// side of eight pixels. Each frame decodes to its picture.
TEST(RecordWebp, EachFrameIsTheRectangleWhoseColoursChanged) {
    constexpr int W = host::PICTURE_WIDTH;
    constexpr std::uint32_t BLUE = 0xFF0000FFu;
    // Entries 4 and 5 repeat 1 and 0.
    const std::vector<std::uint32_t> first = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u,
                                              0xFFFFFFFFu, 0xFFFF0000u, 0xFF000000u};
    std::vector<std::uint32_t> blueWhite = first;
    blueWhite[3] = BLUE;
    const std::vector<std::uint32_t> short4(blueWhite.begin(), blueWhite.begin() + 4);
    struct Step {
        const char* what;
        std::vector<std::pair<int, std::uint8_t>> pixels;  // at y * W + x, the index
        const std::vector<std::uint32_t>* palette;
    };
    std::vector<std::pair<int, std::uint8_t>> sameBlack;
    for (int x = 0; x < W; ++x) sameBlack.push_back({20 * W + x, 5});
    const std::vector<Step> steps = {
        {"the first, whole", {{0, 0}}, &first},
        {"indexes of the same colour", sameBlack, &first},
        {"the last pixel", {{399 * W + 639, 1}}, &first},
        {"either side of eight, the same colour far off", {{5 * W + 7, 2}, {5 * W + 8, 3}, {300 * W + 600, 4}}, &first},
        {"odd offsets", {{201 * W + 321, 3}}, &first},
        {"a palette change under unchanged indexes", {}, &blueWhite},
        {"an index past a shorter palette", {{100 * W + 101, 5}, {150 * W + 33, 4}}, &blueWhite},
        {"the shorter palette: 4 turns black, 5 stays", {}, &short4},
        {"a whole row", {}, &first},
    };
    EncoderFile out("rects.webp", {host::RecordFormat::Webp, 1, false});
    ASSERT_TRUE(out.encoder) << out.error;
    auto indexes = flatFrame(0);
    std::vector<std::vector<std::uint32_t>> pictures;
    std::vector<host::PixelRect> rects;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        for (const auto& [at, index] : steps[i].pixels) indexes[static_cast<std::size_t>(at)] = index;
        if (i + 1 == steps.size()) std::fill_n(indexes.begin() + 398 * W, W, 2);
        const std::vector<std::uint32_t>& palette = *steps[i].palette;
        std::vector<std::uint32_t> picture(FRAME_PIXELS);
        for (std::size_t p = 0; p < FRAME_PIXELS; ++p) {
            picture[p] = indexes[p] < palette.size() ? palette[indexes[p]] : 0xFF000000u;
        }
        host::PixelRect rect{0, 0, W, host::PICTURE_HEIGHT};
        if (!pictures.empty()) {
            int left = W, top = host::PICTURE_HEIGHT, right = 0, bottom = 0;
            for (int y = 0; y < host::PICTURE_HEIGHT; ++y) {
                for (int x = 0; x < W; ++x) {
                    const auto p = static_cast<std::size_t>(y * W + x);
                    if (picture[p] == pictures.back()[p]) continue;
                    left = std::min(left, x), top = std::min(top, y);
                    right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
                }
            }
            rect = right == 0 ? host::PixelRect{0, 0, 1, 1}
                              : host::PixelRect{left & ~1, top & ~1, right - (left & ~1), bottom - (top & ~1)};
        }
        rects.push_back(rect);
        pictures.push_back(std::move(picture));
        ASSERT_TRUE(out.add({indexes, palette, static_cast<std::int64_t>(i) * 20 * MS})) << out.error;
    }
    ASSERT_TRUE(out.finish(static_cast<std::int64_t>(steps.size()) * 20 * MS)) << out.error;
    const DecodedWebp webp = decodeWebp(out.path, true);
    const std::vector<host::PixelRect> written = webpFrameRects(out.path);
    ASSERT_EQ(webp.pictures.size(), steps.size());
    ASSERT_EQ(written.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_TRUE(webp.pictures[i] == pictures[i]) << steps[i].what;
        EXPECT_EQ(written[i], rects[i]) << steps[i].what << ": " << written[i].x << "," << written[i].y << " "
                                        << written[i].width << "x" << written[i].height;
    }
}

TEST(RecordRun, GifOf200FramesLastsTheirTimeAndEndsOnTheScreenshot) {
    TempFolder folder;
    const std::string path = folder.file("run.gif");
    const RecordedRun run = recordRun(path, {host::RecordFormat::Gif, 1, false}, "200:STOP");
    // 200 frames of 8 crawlers on the program's clock: 3.92 s.
    EXPECT_NEAR(run.framesNs / 1e9, 3.92, 0.01);
    const DecodedGif gif = decodeGif(path);
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 400);
    int totalCs = 0;
    for (int d : gif.delays) totalCs += d;
    EXPECT_NEAR(totalCs * 10e6, static_cast<double>(run.framesNs), 5e6);
    EXPECT_GT(gif.delays.size(), 190u);
    EXPECT_LE(gif.delays.size(), 200u);
    EXPECT_TRUE(gif.last == run.lastPicture);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"run.gif"});
}

// Frames encoded on threads are written as one thread writes them.
TEST(RecordRun, ThreadsWriteTheFileOneThreadWrites) {
    TempFolder folder;
    for (const host::RecordFormat format : {host::RecordFormat::Gif, host::RecordFormat::Webp}) {
        std::vector<std::string> files;
        // Twelve keep more frames in flight than the shots of four.
        for (const int threads : {1, 4, 12}) {
            host::RecordSettings settings{format, 1, false};
            settings.threads = threads;
            const char* extension = format == host::RecordFormat::Gif ? ".gif" : ".webp";
            files.push_back(folder.file("run" + std::to_string(threads) + extension));
            recordRun(files.back(), settings, "120:STOP");
        }
        EXPECT_TRUE(fileBytes(files[0]) == fileBytes(files[1]));
        EXPECT_TRUE(fileBytes(files[0]) == fileBytes(files[2]));
        EXPECT_GT(fileBytes(files[0]).size(), 1000U);
    }
}

TEST(RecordRun, WebpOf200FramesLastsTheirTimeAndEndsOnTheScreenshot) {
    TempFolder folder;
    const std::string path = folder.file("run.webp");
    const RecordedRun run = recordRun(path, {host::RecordFormat::Webp, 1, false}, "200:STOP");
    const DecodedWebp webp = decodeWebp(path);
    EXPECT_EQ(webp.frames, 200);
    EXPECT_NEAR(webp.endMs * 1e6, static_cast<double>(run.framesNs), 0.5e6);
    EXPECT_TRUE(webp.last == run.lastPicture);
    expectAsTheMuxerAssemblesIt(path);
    // One frame is a still picture.
    const std::string still = folder.file("still.webp");
    recordRun(still, {host::RecordFormat::Webp, 2, true}, "1:STOP");
    EXPECT_EQ(decodeWebp(still).frames, 1);
    expectAsTheMuxerAssemblesIt(still);
}

// A video read back with libavformat and libavcodec: frames, the time from
// the first frame's start to the last one's end, the sample aspect ratio,
// the last picture when it is RGB.
struct DecodedVideo {
    int frames = 0;
    double seconds = 0;
    AVRational aspect{0, 1};
    std::string codec;
    std::vector<std::uint32_t> last;
};

// `each` sees every frame as it is decoded.
DecodedVideo decodeVideo(const std::string& path, const std::function<void(const AVFrame&)>& each = {}) {
    DecodedVideo out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return out;
    }
    AVStream* stream = format->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    avcodec_open2(context, codec, nullptr);
    out.codec = codec->name;
    out.aspect = av_guess_sample_aspect_ratio(format, stream, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto take = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            ++out.frames;
            if (each) each(*frame);
            out.last.resize(static_cast<std::size_t>(frame->width) * frame->height);
            if (frame->format != AV_PIX_FMT_GBRP) continue;  // only lossless RGB is compared
            for (int y = 0; y < frame->height; ++y) {
                for (int x = 0; x < frame->width; ++x) {
                    auto at = [&](int plane) {
                        return std::uint32_t{frame->data[plane][y * frame->linesize[plane] + x]};
                    };
                    out.last[static_cast<std::size_t>(y * frame->width + x)] =
                        0xFF000000u | at(2) << 16 | at(0) << 8 | at(1);
                }
            }
        }
    };
    while (av_read_frame(format, packet) == 0) {
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        take();
    }
    avcodec_send_packet(context, nullptr);
    take();
    out.seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return out;
}

TEST(RecordRun, VideosHoldEveryFrameForItsTimeWithTheMonitorsShape) {
    struct Case {
        host::RecordFormat format;
        const char* name;
        const char* codec;
        bool fourThree;
        AVRational aspect;
    };
    const Case cases[] = {
        {host::RecordFormat::Webm, "run.webm", "vp9", true, {5, 6}},
        {host::RecordFormat::Mp4, "run.mp4", "h264", false, {1, 1}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.file(c.name);
        const RecordedRun run = recordRun(path, {c.format, 1, c.fourThree}, "30:STOP");
        const DecodedVideo video = decodeVideo(path);
        EXPECT_EQ(video.codec.substr(0, 4), c.codec);
        EXPECT_EQ(video.frames, 30) << c.name;
        EXPECT_NEAR(video.seconds, static_cast<double>(run.framesNs) / 1e9, 0.002) << c.name;
        // WebM keeps the display size in whole pixels: 533 x 400 for 4:3.
        EXPECT_NEAR(av_q2d(video.aspect), av_q2d(c.aspect), 0.001)
            << c.name << " " << video.aspect.num << ":" << video.aspect.den;
        // Lossless RGB: the last frame is the screenshot.
        if (c.format == host::RecordFormat::Webm) {
            EXPECT_TRUE(video.last == run.lastPicture);
        }
    }
}

// Pictures that change a little at a time, as the program's do: a square
// moves (white, where it was black again), the picture's last pixel goes on
// and off, some frames change nothing, one brings a new palette.
struct ChangingPictures {
    std::vector<std::uint8_t> pixels = flatFrame(0);
    std::vector<std::uint32_t> palette = PALETTE;
    int left = 0, top = 0;
    void square(std::uint8_t index) {
        for (int y = top; y < top + 6; ++y) {
            for (int x = left; x < left + 6; ++x) pixels[static_cast<std::size_t>(y * 640 + x)] = index;
        }
    }
    void next(int i) {
        if (i % 5 == 2) {
            square(0);
            left = i * 37 % 634, top = i * 11 % 394;
            square(3);
        }
        if (i % 7 == 1) pixels.back() ^= 3;
        if (i == 9) palette = {0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFF808080u};
    }
};

// The frame at `scale` as ARGB, nearest neighbour.
std::vector<std::uint32_t> argbAtScale(const ChangingPictures& p, int scale) {
    std::vector<std::uint32_t> out(FRAME_PIXELS * scale * scale);
    for (int y = 0; y < 400 * scale; ++y) {
        for (int x = 0; x < 640 * scale; ++x) {
            out[static_cast<std::size_t>(y * 640 * scale + x)] =
                p.palette[p.pixels[static_cast<std::size_t>(y / scale * 640 + x / scale)]];
        }
    }
    return out;
}

// VP9 is told which blocks did not change and copies them from the frame
// before: every frame is still its picture exactly, past a key frame too
// (one in 250).
TEST(RecordVideo, WebmFramesAreTheirPicturesExactlyAsTheyChangeAndPastAKeyFrame) {
    for (const int scale : {1, 2}) {
        const int frames = scale == 1 ? 260 : 12;
        EncoderFile out("run.webm", {host::RecordFormat::Webm, scale, false});
        ASSERT_TRUE(out.encoder) << out.error;
        ChangingPictures pictures;
        std::vector<std::vector<std::uint32_t>> expected;
        for (int i = 0; i < frames; ++i) {
            pictures.next(i);
            if (i >= frames - 12) expected.push_back(argbAtScale(pictures, scale));
            ASSERT_TRUE(out.add({pictures.pixels, pictures.palette, i * 20 * MS})) << out.error;
        }
        ASSERT_TRUE(out.finish(frames * 20 * MS)) << out.error;
        int frame = 0;
        std::vector<std::uint32_t> decoded;
        const DecodedVideo video = decodeVideo(out.path, [&](const AVFrame& f) {
            const int n = frame++;
            // The last frames only: a block left stale stays so.
            if (n < frames - 12) return;
            decoded.resize(static_cast<std::size_t>(f.width) * f.height);
            for (int y = 0; y < f.height; ++y) {
                for (int x = 0; x < f.width; ++x) {
                    auto at = [&](int plane) { return std::uint32_t{f.data[plane][y * f.linesize[plane] + x]}; };
                    decoded[static_cast<std::size_t>(y * f.width + x)] = 0xFF000000u | at(2) << 16 | at(0) << 8 | at(1);
                }
            }
            EXPECT_TRUE(decoded == expected[static_cast<std::size_t>(n - (frames - 12))])
                << "frame " << n << " scale " << scale;
        });
        EXPECT_EQ(video.frames, frames);
    }
}

// MP4 converts only the parts of a picture that changed: every frame still
// decodes to its whole picture, within what H.264 at crf 18 loses, at an
// odd scale (blocks across picture pixels) and an even one.
TEST(RecordVideo, Mp4FramesAreTheirWholePicturesAsTheyChange) {
    for (const int scale : {1, 2, 3}) {
        constexpr int FRAMES = 30;
        EncoderFile out("run.mp4", {host::RecordFormat::Mp4, scale, false});
        ASSERT_TRUE(out.encoder) << out.error;
        ChangingPictures pictures;
        std::vector<std::array<std::vector<std::uint8_t>, 3>> expected;
        const int width = 640 * scale, height = 400 * scale;
        for (int i = 0; i < FRAMES; ++i) {
            pictures.next(i);
            host::Yuv420Converter whole;
            whole.setPalette(pictures.palette);
            std::array<std::vector<std::uint8_t>, 3> planes{
                std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height),
                std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height / 4),
                std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height / 4)};
            std::uint8_t* const pointers[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
            const int strides[3] = {width, width / 2, width / 2};
            whole.convert(pictures.pixels.data(), 640, 400, scale, 0, 0, 640, 400, pointers, strides);
            expected.push_back(std::move(planes));
            ASSERT_TRUE(out.add({pictures.pixels, pictures.palette, i * 20 * MS})) << out.error;
        }
        ASSERT_TRUE(out.finish(FRAMES * 20 * MS)) << out.error;
        int frame = 0;
        const DecodedVideo video = decodeVideo(out.path, [&](const AVFrame& f) {
            const auto& want = expected[static_cast<std::size_t>(std::min(frame++, FRAMES - 1))];
            int worst = 0;
            for (int plane = 0; plane < 3; ++plane) {
                const int w = plane == 0 ? width : width / 2, h = plane == 0 ? height : height / 2;
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        worst = std::max(worst, std::abs(f.data[plane][y * f.linesize[plane] + x] -
                                                         want[plane][static_cast<std::size_t>(y * w + x)]));
                    }
                }
            }
            // Left stale, a square or the last pixel would be off by 92 or more.
            EXPECT_LT(worst, 64) << "frame " << frame - 1 << " scale " << scale;
        });
        EXPECT_EQ(video.frames, FRAMES);
    }
}

TEST(RecordRun, RepeatedRunsGoOnInOneRecordingThatEndsOnTheLastRunsPicture) {
    TempFolder folder;
    const std::string path = folder.file("repeat.webp");
    host::Recorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path, {host::RecordFormat::Webp, 1, false}, 0, error));
    const RecordedRun first = recordInto(recorder, "30:STOP");
    const RecordedRun second = recordInto(recorder, "20:STOP", first.endNs);
    const DecodedWebp webp = decodeWebp(path);
    EXPECT_EQ(webp.frames, 50);
    EXPECT_NEAR(webp.endMs * 1e6, static_cast<double>(second.endNs), 1e6);
    EXPECT_TRUE(webp.last == second.lastPicture);
}

TEST(RecordRun, GifAtTwiceTheSizeStretchesRowsForFourThree) {
    TempFolder folder;
    const std::string path = folder.file("big.gif");
    const RecordedRun run = recordRun(path, {host::RecordFormat::Gif, 2, true}, "5:STOP");
    const DecodedGif gif = decodeGif(path);
    ASSERT_EQ(gif.width, 1280);
    ASSERT_EQ(gif.height, 960);
    // Every output pixel is the picture's pixel under its centre.
    for (int y = 0; y < 960; y += 7) {
        for (int x = 0; x < 1280; x += 3) {
            const std::size_t source =
                static_cast<std::size_t>((2 * y + 1) * 400 / 1920 * 640 + (2 * x + 1) * 640 / 2560);
            ASSERT_EQ(gif.last[static_cast<std::size_t>(y * 1280 + x)], run.lastPicture[source]) << x << "," << y;
        }
    }
}

// The smallest rectangle around the pixels that are not black, in the
// middle of the picture (away from the text cursor).
struct Bounds {
    int width = 0, height = 0;
};
Bounds litBounds(const std::vector<std::uint32_t>& argb, int width) {
    int left = width, right = -1, top = INT32_MAX, bottom = -1;
    const int height = static_cast<int>(argb.size()) / width;
    for (std::size_t i = 0; i < argb.size(); ++i) {
        if ((argb[i] & 0xFFFFFFu) == 0) continue;
        const int x = static_cast<int>(i % static_cast<std::size_t>(width));
        const int y = static_cast<int>(i / static_cast<std::size_t>(width));
        if (x < width / 4 || x > width * 3 / 4 || y < height / 4 || y > height * 3 / 4) continue;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    return right < 0 ? Bounds{} : Bounds{right - left + 1, bottom - top + 1};
}

TEST(RecordRun, GifAndWebpShowTheMonitorsShapeByDefault) {
    // A circle of the largest radius the program draws: round in the
    // machine's pixels, so 1.2 times as tall as wide on the 4:3 monitor, as
    // the window shows it.
    machine::Machine m;
    m.textScreen.setGraphicsDisplayed(true);
    m.graphics.circle(320, 200, 5, 7);
    std::vector<std::uint32_t> shot(FRAME_PIXELS);
    host::composePicture(m, shot);
    const Bounds own = litBounds(shot, 640);
    ASSERT_EQ(own.width, own.height);
    for (host::RecordFormat format : {host::RecordFormat::Gif, host::RecordFormat::Webp}) {
        TempFolder folder;
        const std::string path = folder.file(format == host::RecordFormat::Gif ? "c.gif" : "c.webp");
        host::Recorder recorder;
        std::string error;
        host::RecordSettings settings;
        settings.format = format;
        settings.scale = host::defaultRecordScale(format);
        ASSERT_TRUE(recorder.open(path, settings, 0, error)) << error;
        recorder.frameStarting(m, 0);
        recorder.frameStarting(m, 20'000'000);
        ASSERT_TRUE(recorder.finish(m, 40'000'000, error)) << error;
        std::vector<std::uint32_t> last;
        int width = 0;
        if (format == host::RecordFormat::Gif) {
            const DecodedGif gif = decodeGif(path);
            EXPECT_EQ(gif.height, 480);
            last = gif.last, width = gif.width;
        } else {
            const DecodedWebp webp = decodeWebp(path);
            last = webp.last, width = 640;
        }
        const Bounds shown = litBounds(last, width);
        EXPECT_EQ(shown.width, own.width) << path;
        EXPECT_NEAR(shown.height, own.height * 1.2, 1) << path << ": " << shown.width << " x " << shown.height;
    }
}

TEST(RecordRun, AFailedWriteOrAnAbortLeavesNoFile) {
    TempFolder folder;
    {
        host::Recorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.open(folder.file("a.gif"), {host::RecordFormat::Gif, 1, true}, 0, error));
        recorder.abort();
        EXPECT_TRUE(folder.names().empty());
    }
    // A file size limit stands in for a full disk: the writes fail part way.
    for (const char* name : {"full.gif", "full.webm", "full.webp"}) {
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = 20'000;
        setrlimit(RLIMIT_FSIZE, &small);
        const std::string path = folder.file(name);
        machine::Machine m;
        m.clock.start(machine::Clock::Source::Emulated, 12LL * 3600 * 1'000'000'000);
        host::Recorder recorder;
        RecordingHost hostPort("100:STOP", recorder);
        m.attachHost(&hostPort);
        std::string error;
        const bool opened = recorder.open(path, {*host::recordFormatForPath(name), 1, true}, 0, error);
        if (opened) {
            testing_support::runProgram(m, app::crawlersMain);
            EXPECT_FALSE(recorder.finish(m, m.clock.emulatedNs(), error)) << name;
        }
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
        EXPECT_NE(error.find(std::string("cannot write ") + path), std::string::npos) << name << ": " << error;
        EXPECT_TRUE(folder.names().empty()) << name;
    }
}

// The file's bytes; in a WebM the track's UID, which the muxer draws at
// random for every file, is blanked wherever it is written.
std::string recordedBytes(const std::string& path) {
    std::string bytes = fileBytes(path);
    const std::string trackUid = "\x73\xC5\x88";  // its element id, 8 bytes
    if (const std::size_t at = bytes.find(trackUid); path.ends_with(".webm") && at != std::string::npos) {
        const std::string uid = bytes.substr(at + trackUid.size(), 8);
        for (std::size_t found = 0; (found = bytes.find(uid, found)) != std::string::npos;) {
            bytes.replace(found, uid.size(), uid.size(), '\0');
        }
    }
    return bytes;
}

// A run as a recorder sees it, frame by frame: circles drawn, the palette
// changed now and then, frames closer together than --record-fps keeps,
// frames that change nothing and a pause of three seconds.
struct RecorderRun {
    std::string error;
    std::int64_t framesWritten = 0;
};

RecorderRun recordScripted(const std::string& path, const host::RecordSettings& settings) {
    RecorderRun out;
    host::Recorder recorder;
    if (!recorder.open(path, settings, 0, out.error)) return out;
    machine::Machine m;
    m.textScreen.setGraphicsDisplayed(true);
    const std::int64_t gapsMs[] = {20, 5, 12, 20, 3, 20};
    std::int64_t nowNs = 0;
    for (int frame = 0; frame < 150; ++frame) {
        recorder.frameStarting(m, nowNs);
        if (frame % 9 != 4)
            m.graphics.circle(40 + frame * 37 % 560, 40 + frame * 23 % 320, 1 + frame % 5, 1 + frame % 15);
        if (frame % 40 == 10) {
            m.graphics.setPalette(1 + frame % 7, {static_cast<std::uint8_t>(frame % 16), 15, 3});
        }
        nowNs += (frame == 75 ? 3'000 : gapsMs[frame % 6]) * MS;
    }
    recorder.lastPicture(m, nowNs);
    if (recorder.finish(m, nowNs + 20 * MS, out.error)) out.framesWritten = recorder.framesWritten();
    return out;
}

// Through the queue, the encoder on its thread, the file is byte for byte
// the one the encoder writes on the program's thread.
TEST(RecordQueue, WritesTheFileTheEncoderCalledDirectlyWrites) {
    TempFolder folder;
    for (const char* name : {"run.gif", "run.webp", "run.webm", "run.mp4"}) {
        for (const int fps : {0, 10}) {
            host::RecordSettings settings;
            settings.format = *host::recordFormatForPath(name);
            settings.scale = host::defaultRecordScale(settings.format);
            settings.maxFps = fps;
            settings.threads = 4;
            std::vector<std::string> files;
            std::vector<std::int64_t> written;
            for (const bool queued : {false, true}) {
                settings.queued = queued;
                files.push_back(folder.file((queued ? "queued-" : "direct-") + std::to_string(fps) + name));
                const RecorderRun run = recordScripted(files.back(), settings);
                ASSERT_EQ(run.error, "") << name;
                written.push_back(run.framesWritten);
            }
            EXPECT_EQ(written[0], written[1]) << name << " fps " << fps;
            EXPECT_GT(written[0], fps == 0 ? 80 : 15) << name << " fps " << fps;
            EXPECT_TRUE(recordedBytes(files[0]) == recordedBytes(files[1])) << name << " fps " << fps;
        }
    }
}

// An encoder that fails at its `failAt`th frame, by saying so or by throwing.
class FailingEncoder : public host::TimedEncoder {
public:
    FailingEncoder(int failAt, bool throws, int& closed)
        : TimedEncoder(host::RecordSettings{}, host::FrameTimeline(MS, 1)),
          failAt_(failAt),
          throws_(throws),
          closed_(closed) {}

protected:
    bool encode(const host::HeldPicture&, std::int64_t, std::string& error) override {
        if (++encoded_ < failAt_) return true;
        if (throws_) throw std::runtime_error("out of luck");
        error = "cannot write run.gif: No space left on device";
        return false;
    }
    bool close(std::int64_t, std::string&) override {
        ++closed_;
        return true;
    }

private:
    const int failAt_;
    const bool throws_;
    int& closed_;
    int encoded_ = 0;
};

// Frames at 20 ms through a queue of two, until the queue says no; then
// the end. The call that failed, the message the caller got, and the
// message finish() gave.
struct QueueOutcome {
    int refusedAt = -1;  // the add() that returned false, -1 for none
    std::string addError, finishError;
    bool finished = false;
};

QueueOutcome feedQueue(host::QueuedEncoder& queue, int frames) {
    QueueOutcome out;
    for (int i = 0; i < frames && out.refusedAt < 0; ++i) {
        const auto pixels = flatFrame(static_cast<std::uint8_t>(i % 2));
        if (!queue.add({pixels, PALETTE, i * 20 * MS}, out.addError)) out.refusedAt = i;
    }
    out.finished = queue.finish(frames * 20 * MS, out.finishError);
    return out;
}

TEST(RecordQueue, AnEncodersFailureReachesTheCallerAndItsExceptionIsThrownThere) {
    for (const int failAt : {1, 5, 40}) {
        int closed = 0;
        host::QueuedEncoder queue(std::make_unique<FailingEncoder>(failAt, false, closed), 2);
        const QueueOutcome out = feedQueue(queue, 60);
        EXPECT_FALSE(out.finished) << failAt;
        EXPECT_EQ(out.finishError, "cannot write run.gif: No space left on device") << failAt;
        // Seen at a later frame or at the end, but never before it happened.
        if (out.refusedAt >= 0) {
            EXPECT_GT(out.refusedAt, failAt) << failAt;
            EXPECT_EQ(out.addError, out.finishError);
        }
        EXPECT_EQ(closed, 0) << "a failed encoder was finished";
    }
    int closed = 0;
    host::QueuedEncoder queue(std::make_unique<FailingEncoder>(3, true, closed), 2);
    try {
        feedQueue(queue, 60);
        ADD_FAILURE() << "the exception was lost";
    } catch (const std::runtime_error& thrown) {
        EXPECT_STREQ(thrown.what(), "out of luck");
    }
    // Thrown once; after that the recording has failed.
    std::string error;
    EXPECT_FALSE(queue.finish(0, error));
    EXPECT_EQ(error, "recording: the encoder stopped on an exception");
    EXPECT_FALSE(queue.healthy(error));
}

// A recorder given up with frames still queued: the encoder is not
// finished, and no file is left, partial or whole.
TEST(RecordQueue, AnAbortWithFramesQueuedLeavesNoFile) {
    int closed = 0;
    {
        host::QueuedEncoder queue(std::make_unique<FailingEncoder>(1'000, false, closed), 3);
        std::string error;
        for (int i = 0; i < 20; ++i) {
            const auto pixels = flatFrame(static_cast<std::uint8_t>(i % 2));
            ASSERT_TRUE(queue.add({pixels, PALETTE, i * 20 * MS}, error)) << error;
        }
    }
    EXPECT_EQ(closed, 0);
    TempFolder folder;
    for (const char* name : {"big.webm", "big.gif"}) {
        host::Recorder recorder;
        host::RecordSettings settings{*host::recordFormatForPath(name), host::RECORD_MAX_SCALE, false};
        settings.threads = 4;
        std::string error;
        ASSERT_TRUE(recorder.open(folder.file(name), settings, 0, error)) << error;
        machine::Machine m;
        m.textScreen.setGraphicsDisplayed(true);
        for (int frame = 0; frame < 12; ++frame) {
            m.graphics.circle(100 + frame * 30, 200, 5, 1 + frame % 7);
            recorder.frameStarting(m, frame * 20 * MS);
        }
        recorder.abort();
        EXPECT_TRUE(folder.names().empty()) << name;
    }
}

}  // namespace
