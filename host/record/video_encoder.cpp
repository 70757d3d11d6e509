#include "host/record/video_encoder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>
}

#include "host/record/changed_blocks.h"
#include "host/record/timed_encoder.h"
#include "host/record/yuv420.h"

namespace host {

namespace {

constexpr std::int64_t MS_NS = 1'000'000;
constexpr AVRational MS_TIME_BASE{1, 1000};
constexpr int RECORD_CODEC_THREADS = 4;

// The libraries report through one process-wide callback: kept here and
// shown only when the recording failed.
std::mutex messagesMutex;
std::string messages;

void keepLibraryMessage(void* object, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_WARNING) return;
    std::string line(1024, '\0');
    int prefix = 1;
    av_log_format_line(object, level, format, arguments, line.data(), static_cast<int>(line.size()), &prefix);
    line.resize(std::strlen(line.c_str()));
    const std::lock_guard lock(messagesMutex);
    if (messages.size() < 16384) messages += line;
}

std::string averror(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// libavformat writes through the descriptor OutputFile already holds and
// never opens a file by its name: another user who can write the folder
// could put a link under the temporary name between two opens.
constexpr int AVIO_BUFFER_BYTES = 64 * 1024;

int writeToFile(void* opaque, std::uint8_t* bytes, int size) {
    auto* file = static_cast<OutputFile*>(opaque);
    if (file->write(bytes, static_cast<std::size_t>(size))) return size;
    return file->writeErrno() != 0 ? AVERROR(file->writeErrno()) : AVERROR(EIO);
}

std::int64_t seekInFile(OutputFile& file, std::int64_t offset, int whence, std::int64_t& position) {
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        const std::int64_t at = file.tell();
        if (at < 0 || !file.seek(0, SEEK_END)) return -1;
        const std::int64_t size = file.tell();
        return file.seek(at, SEEK_SET) ? size : -1;
    }
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
    if (whence == SEEK_CUR) offset += position;
    if (whence == SEEK_END) {
        const std::int64_t at = file.tell();
        if (at < 0 || !file.seek(0, SEEK_END)) return -1;
        offset += file.tell();
        if (!file.seek(at, SEEK_SET)) return -1;
    }
    position = offset;
    return offset;
}

std::int64_t seekWrittenFile(void* opaque, std::int64_t offset, int whence) {
    auto* file = static_cast<OutputFile*>(opaque);
    std::int64_t position = file->tell();
    const std::int64_t to = seekInFile(*file, offset, whence, position);
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE || to < 0) return to;
    return file->seek(to, SEEK_SET) ? to : AVERROR(errno);
}

// MP4's index is moved to the front at the end, by reading the file back.
struct ReadBack {
    OutputFile* file;
    std::int64_t position;
};

int readFromFile(void* opaque, std::uint8_t* bytes, int size) {
    auto* from = static_cast<ReadBack*>(opaque);
    const std::int64_t n = from->file->readAt(from->position, bytes, static_cast<std::size_t>(size));
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR_EOF;
    from->position += n;
    return static_cast<int>(n);
}

std::int64_t seekReadBack(void* opaque, std::int64_t offset, int whence) {
    auto* from = static_cast<ReadBack*>(opaque);
    return seekInFile(*from->file, offset, whence, from->position);
}

AVIOContext* fileContext(OutputFile& file, bool forReading) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(AVIO_BUFFER_BYTES));
    if (buffer == nullptr) return nullptr;
    AVIOContext* context =
        forReading ? avio_alloc_context(buffer, AVIO_BUFFER_BYTES, 0, new ReadBack{&file, 0}, readFromFile, nullptr,
                                        seekReadBack)
                   : avio_alloc_context(buffer, AVIO_BUFFER_BYTES, 1, &file, nullptr, writeToFile, seekWrittenFile);
    if (context == nullptr) {
        av_free(buffer);
        return nullptr;
    }
    context->seekable = file.seekable() ? AVIO_SEEKABLE_NORMAL : 0;
    return context;
}

void freeFileContext(AVIOContext*& context, bool forReading) {
    if (context == nullptr) return;
    if (forReading) delete static_cast<ReadBack*>(context->opaque);
    av_freep(&context->buffer);
    avio_context_free(&context);
}

// The muxer's own opens: only its file read back, by the descriptor.
int openOwnFile(AVFormatContext* format, AVIOContext** context, const char* url, int flags, AVDictionary**) {
    if ((flags & AVIO_FLAG_WRITE) != 0 || format->url == nullptr || std::strcmp(url, format->url) != 0) {
        return AVERROR(EPERM);
    }
    *context = fileContext(*static_cast<OutputFile*>(format->opaque), true);
    return *context != nullptr ? 0 : AVERROR(ENOMEM);
}

int closeOwnFile(AVFormatContext*, AVIOContext* context) {
    freeFileContext(context, true);
    return 0;
}

// The file both formats write: libavformat's muxer over OutputFile, one
// stream of the codec the subclass opens.
class VideoEncoder : public TimedEncoder {
public:
    // `scalesItself`: the pictures come at 640 x 400 and the subclass
    // scales them to outputSize_ as it converts them.
    VideoEncoder(const RecordSettings& settings, OutputFile& file, bool scalesItself)
        : TimedEncoder(scalesItself ? unscaled(settings) : settings, FrameTimeline(MS_NS, 1)),
          settings_(settings),
          outputSize_(recordSize(settings)),
          file_(file) {}

    ~VideoEncoder() override {
        av_packet_free(&packet_);
        if (format_ != nullptr) {
            freeFileContext(format_->pb, false);
            avformat_free_context(format_);
        }
    }

    bool open(std::string& error) {
        av_log_set_callback(keepLibraryMessage);
        const bool webm = settings_.format == RecordFormat::Webm;
        int status = avformat_alloc_output_context2(&format_, nullptr, webm ? "webm" : "mp4", nullptr);
        if (status < 0) return fail("no " + std::string(webm ? "WebM" : "MP4") + " muxer", status, error);
        stream_ = avformat_new_stream(format_, nullptr);
        packet_ = av_packet_alloc();
        if (stream_ == nullptr || packet_ == nullptr) return fail("out of memory", 0, error);
        if (!openCodec(error)) return false;
        stream_->time_base = MS_TIME_BASE;
        stream_->sample_aspect_ratio = aspect();
        return startFile(webm, error);
    }

    bool close(std::int64_t, std::string& error) override {
        if (!flush(error)) return false;
        int status = av_write_trailer(format_);
        if (status < 0) return fail("", status, error);
        avio_flush(format_->pb);
        if (format_->pb->error < 0) return fail("", format_->pb->error, error);
        return true;
    }

protected:
    // The codec at the recording's size, its parameters in stream_->codecpar.
    virtual bool openCodec(std::string& error) = 0;
    // Everything the codec still holds goes to the file.
    virtual bool flush(std::string& error) = 0;

    // 4:3 from 640 x 400: each pixel 6/5 as tall as wide.
    AVRational aspect() const { return settings_.fourThree ? AVRational{5, 6} : AVRational{1, 1}; }

    bool fail(const std::string& what, int status, std::string& error) const {
        error = file_.failure(what);
        if (status < 0) error += (what.empty() ? "" : ": ") + averror(status);
        return false;
    }

    // packet_, in milliseconds, to the file.
    bool writePacket(std::string& error) {
        av_packet_rescale_ts(packet_, MS_TIME_BASE, stream_->time_base);
        packet_->stream_index = stream_->index;
        const int status = av_interleaved_write_frame(format_, packet_);
        return status >= 0 || fail("", status, error);
    }

    const RecordSettings settings_;
    const RecordSize outputSize_;
    OutputFile& file_;
    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    AVPacket* packet_ = nullptr;

private:
    static RecordSettings unscaled(RecordSettings settings) {
        settings.scale = 1;
        return settings;
    }

    // The muxer writes into the file already open; the name is only what
    // it knows it by.
    bool startFile(bool webm, std::string& error) {
        format_->url = av_strdup(file_.path().c_str());
        format_->opaque = &file_;
        format_->io_open = openOwnFile;
        format_->io_close2 = closeOwnFile;
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        format_->pb = fileContext(file_, false);
        if (format_->pb == nullptr) return fail("out of memory", 0, error);
        // MP4 goes back to write its index.
        if (!webm && !file_.seekable()) return fail("MP4 cannot be written into a pipe or a terminal", 0, error);
        AVDictionary* muxOptions = nullptr;
        // MP4: the index first, so a player can start before the end is loaded.
        if (!webm) av_dict_set(&muxOptions, "movflags", "+faststart", 0);
        const int status = avformat_write_header(format_, &muxOptions);
        av_dict_free(&muxOptions);
        if (status < 0) return fail("", status, error);
        return true;
    }
};

// WebM: VP9 through libvpx itself, lossless in RGB (the planes G, B, R as
// VP9's 4:4:4 Y, U, V). libavcodec's wrapper has no way to pass an active
// map, and that is what makes this fast: of the picture's 16 x 16 blocks a
// frame changes about 3 in 100, and libvpx skips the ones it is told did
// not change (a copy of the last frame, which lossless is the last picture
// exactly) instead of coding each one again.
class Vp9Encoder final : public VideoEncoder {
public:
    Vp9Encoder(const RecordSettings& settings, OutputFile& file) : VideoEncoder(settings, file, false) {}

    ~Vp9Encoder() override {
        if (started_) vpx_codec_destroy(&codec_);
        vpx_img_free(image_);
    }

    bool encode(const HeldPicture& picture, std::int64_t durationTicks, std::string& error) override {
        const bool palette = picture.palette != shownPalette_;
        if (palette) {
            shownPalette_ = picture.palette;
            for (std::size_t i = 0; i < 256; ++i) {
                const std::uint32_t colour = i < picture.palette.size() ? picture.palette[i] : 0;
                red_[i] = static_cast<std::uint8_t>(colour >> 16);
                green_[i] = static_cast<std::uint8_t>(colour >> 8);
                blue_[i] = static_cast<std::uint8_t>(colour);
            }
        }
        changes_.update(picture.pixels.data(), palette);
        convertChanged(picture.pixels.data());
        vpx_active_map_t map{changes_.flags(), static_cast<unsigned>(changes_.rows()),
                             static_cast<unsigned>(changes_.columns())};
        if (vpx_codec_control(&codec_, VP8E_SET_ACTIVEMAP, &map) != VPX_CODEC_OK) return vpxFailed(error);
        if (vpx_codec_encode(&codec_, image_, picture.startTicks, static_cast<unsigned long>(durationTicks), 0,
                             VPX_DL_REALTIME) != VPX_CODEC_OK) {
            return vpxFailed(error);
        }
        return drain(error);
    }

private:
    static constexpr int BLOCK = 16;  // the active map's blocks

    bool openCodec(std::string& error) override {
        vpx_codec_iface_t* const iface = vpx_codec_vp9_cx();
        vpx_codec_enc_cfg_t config{};
        if (vpx_codec_enc_config_default(iface, &config, 0) != VPX_CODEC_OK) {
            return fail("no libvpx-vp9 encoder", 0, error);
        }
        config.g_w = static_cast<unsigned>(outputSize_.width);
        config.g_h = static_cast<unsigned>(outputSize_.height);
        config.g_profile = 1;  // 4:4:4
        config.g_timebase = {MS_TIME_BASE.num, MS_TIME_BASE.den};
        config.g_pass = VPX_RC_ONE_PASS;
        // No look-ahead: frames held in libvpx would be memory for nothing
        // a lossless picture needs.
        config.g_lag_in_frames = 0;
        // One thread: with most blocks skipped a frame is too little work to
        // share, and waking threads for each frame cost more than it saved.
        config.g_threads = 1;
        config.rc_dropframe_thresh = 0;
        config.kf_mode = VPX_KF_AUTO;
        config.kf_min_dist = 0;
        config.kf_max_dist = 250;
        if (vpx_codec_enc_init(&codec_, iface, &config, 0) != VPX_CODEC_OK) {
            return fail("cannot start libvpx-vp9", 0, error);
        }
        started_ = true;
        // Lossless; the fastest real-time settings, as the picture is flat
        // and changes little from frame to frame.
        if (vpx_codec_control(&codec_, VP9E_SET_LOSSLESS, 1u) != VPX_CODEC_OK ||
            vpx_codec_control(&codec_, VP8E_SET_CPUUSED, 8) != VPX_CODEC_OK ||
            vpx_codec_control(&codec_, VP9E_SET_COLOR_SPACE, static_cast<int>(VPX_CS_SRGB)) != VPX_CODEC_OK) {
            return vpxFailed(error);
        }
        image_ = vpx_img_alloc(nullptr, VPX_IMG_FMT_I444, config.g_w, config.g_h, 32);
        if (image_ == nullptr) return fail("out of memory", 0, error);
        image_->cs = VPX_CS_SRGB;
        changes_.resize(outputSize_.width, outputSize_.height, BLOCK, BLOCK);

        AVCodecParameters* const parameters = stream_->codecpar;
        parameters->codec_type = AVMEDIA_TYPE_VIDEO;
        parameters->codec_id = AV_CODEC_ID_VP9;
        parameters->format = AV_PIX_FMT_GBRP;
        parameters->profile = FF_PROFILE_VP9_1;
        parameters->width = outputSize_.width;
        parameters->height = outputSize_.height;
        parameters->color_space = AVCOL_SPC_RGB;
        parameters->sample_aspect_ratio = aspect();
        return true;
    }

    // The changed blocks into the image, straight from the palette (a
    // conversion by way of YUV would be off by one here and there); the
    // rest holds the last picture already.
    void convertChanged(const std::uint8_t* pixels) {
        const int width = outputSize_.width;
        for (int y = 0; y < outputSize_.height; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * width;
            std::uint8_t* const g =
                image_->planes[VPX_PLANE_Y] + static_cast<std::ptrdiff_t>(y) * image_->stride[VPX_PLANE_Y];
            std::uint8_t* const b =
                image_->planes[VPX_PLANE_U] + static_cast<std::ptrdiff_t>(y) * image_->stride[VPX_PLANE_U];
            std::uint8_t* const r =
                image_->planes[VPX_PLANE_V] + static_cast<std::ptrdiff_t>(y) * image_->stride[VPX_PLANE_V];
            for (int column = 0; column < changes_.columns(); ++column) {
                if (!changes_.changed(column, y / BLOCK)) continue;
                const int end = std::min((column + 1) * BLOCK, width);
                for (int x = column * BLOCK; x < end; ++x) {
                    const std::uint8_t index = pixels[row + x];
                    r[x] = red_[index];
                    g[x] = green_[index];
                    b[x] = blue_[index];
                }
            }
        }
    }

    bool flush(std::string& error) override {
        if (vpx_codec_encode(&codec_, nullptr, 0, 1, 0, VPX_DL_REALTIME) != VPX_CODEC_OK) return vpxFailed(error);
        return drain(error);
    }

    // The frames libvpx has ready, each with its frame's duration.
    bool drain(std::string& error) {
        vpx_codec_iter_t iterator = nullptr;
        while (const vpx_codec_cx_pkt_t* const out = vpx_codec_get_cx_data(&codec_, &iterator)) {
            if (out->kind != VPX_CODEC_CX_FRAME_PKT) continue;
            const int status = av_new_packet(packet_, static_cast<int>(out->data.frame.sz));
            if (status < 0) return fail("encoding", status, error);
            std::memcpy(packet_->data, out->data.frame.buf, out->data.frame.sz);
            packet_->pts = packet_->dts = out->data.frame.pts;
            packet_->duration = static_cast<std::int64_t>(out->data.frame.duration);
            if ((out->data.frame.flags & VPX_FRAME_IS_KEY) != 0) packet_->flags |= AV_PKT_FLAG_KEY;
            const bool written = writePacket(error);
            av_packet_unref(packet_);
            if (!written) return false;
        }
        return true;
    }

    bool vpxFailed(std::string& error) {
        const char* const detail = vpx_codec_error_detail(&codec_);
        return fail(std::string("encoding: ") + vpx_codec_error(&codec_) +
                        (detail != nullptr ? std::string(": ") + detail : ""),
                    0, error);
    }

    vpx_codec_ctx_t codec_{};
    bool started_ = false;
    vpx_image_t* image_ = nullptr;
    ChangedBlocks changes_;  // since the picture the image holds
    std::vector<std::uint32_t> shownPalette_;
    std::uint8_t red_[256] = {}, green_[256] = {}, blue_[256] = {};
};

// MP4: H.264 through libavcodec's x264, yuv420p for every player.
// MP4: H.264 through libavcodec's x264, yuv420p for every player, by
// Yuv420Converter from the 640 x 400 picture.
class H264Encoder final : public VideoEncoder {
public:
    H264Encoder(const RecordSettings& settings, OutputFile& file) : VideoEncoder(settings, file, true) {}

    ~H264Encoder() override {
        av_frame_free(&frame_);
        avcodec_free_context(&codec_);
    }

    bool encode(const HeldPicture& picture, std::int64_t durationTicks, std::string& error) override {
        int status = av_frame_make_writable(frame_);
        if (status < 0) return fail("frame buffer", status, error);
        const bool newPalette = picture.palette != palette_;
        if (newPalette) {
            palette_ = picture.palette;
            converter_.setPalette(palette_);
        }
        // Only what changed: the frame still holds the last picture.
        changes_.update(picture.pixels.data(), newPalette);
        const int bw = changes_.blockWidth(), bh = changes_.blockHeight();
        for (int row = 0; row < changes_.rows(); ++row) {
            for (int column = 0; column < changes_.columns(); ++column) {
                if (!changes_.changed(column, row)) continue;
                const int first = column;
                while (column + 1 < changes_.columns() && changes_.changed(column + 1, row)) ++column;
                converter_.convert(picture.pixels.data(), size_.width, size_.height, settings_.scale, first * bw,
                                   row * bh, std::min((column + 1) * bw, size_.width),
                                   std::min((row + 1) * bh, size_.height), frame_->data, frame_->linesize);
            }
        }
        frame_->pts = picture.startTicks;
        durations_[picture.startTicks] = durationTicks;
        status = avcodec_send_frame(codec_, frame_);
        if (status < 0) return fail("encoding", status, error);
        return drain(error);
    }

private:
    bool openCodec(std::string& error) override {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (codec == nullptr) return fail("no libx264 encoder", 0, error);
        codec_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        if (codec_ == nullptr || frame_ == nullptr) return fail("out of memory", 0, error);
        codec_->width = outputSize_.width;
        codec_->height = outputSize_.height;
        codec_->time_base = MS_TIME_BASE;
        codec_->framerate = AVRational{50, 1};  // nominal: every frame carries its own time
        codec_->sample_aspect_ratio = aspect();
        // Four threads: what a frame of 640 x 400 keeps busy (more wait on
        // one another), and no slower on two cores than one.
        codec_->thread_count = RECORD_CODEC_THREADS;
        codec_->gop_size = 250;
        codec_->pix_fmt = AV_PIX_FMT_YUV420P;
        codec_->colorspace = AVCOL_SPC_SMPTE170M;
        codec_->color_range = AVCOL_RANGE_MPEG;
        // Measured on a whole run: twice as fast as veryfast with the
        // animation tuning, for files half as large again. Without
        // B-frames or look-ahead a frame is written as it comes; the
        // threads take a frame each (zerolatency's slices of one frame
        // are slower and larger). The frame-type decision on a thread of
        // its own, two frames behind: off this thread, for the same file.
        codec_->thread_type = FF_THREAD_FRAME;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "preset", "superfast", 0);
        av_dict_set(&options, "crf", "18", 0);
        av_dict_set(&options, "x264-params", "bframes=0:rc-lookahead=0:sync-lookahead=2:sliced-threads=0", 0);
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int status = avcodec_open2(codec_, codec, &options);
        av_dict_free(&options);
        if (status < 0) return fail("cannot start libx264", status, error);
        status = avcodec_parameters_from_context(stream_->codecpar, codec_);
        if (status < 0) return fail("stream parameters", status, error);

        frame_->format = codec_->pix_fmt;
        frame_->width = outputSize_.width;
        frame_->height = outputSize_.height;
        status = av_frame_get_buffer(frame_, 0);
        if (status < 0) return fail("frame buffer", status, error);
        // Spans of two rows, as each row of 2 x 2 blocks needs.
        changes_.resize(size_.width, size_.height, 32, 2);
        return true;
    }

    bool flush(std::string& error) override {
        const int status = avcodec_send_frame(codec_, nullptr);
        if (status < 0) return fail("encoding", status, error);
        return drain(error);
    }

    // Packets the encoder has ready go to the file, each with the duration of
    // its frame (without it the last frame would be lost to a player).
    bool drain(std::string& error) {
        for (;;) {
            int status = avcodec_receive_packet(codec_, packet_);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
            if (status < 0) return fail("encoding", status, error);
            if (const auto found = durations_.find(packet_->pts); found != durations_.end()) {
                packet_->duration = found->second;
                durations_.erase(found);
            }
            if (!writePacket(error)) return false;
        }
    }

    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    Yuv420Converter converter_;
    std::vector<std::uint32_t> palette_;              // the one converter_ has
    ChangedBlocks changes_;                           // of the picture, since the frame last converted
    std::map<std::int64_t, std::int64_t> durations_;  // frame time -> duration, in ms
};

}  // namespace

std::unique_ptr<FrameEncoder> makeVideoEncoder(const RecordSettings& settings, OutputFile& file, std::string& error) {
    std::unique_ptr<VideoEncoder> encoder;
    if (settings.format == RecordFormat::Webm) {
        encoder = std::make_unique<Vp9Encoder>(settings, file);
    } else {
        encoder = std::make_unique<H264Encoder>(settings, file);
    }
    if (!encoder->open(error)) return nullptr;
    return encoder;
}

std::string takeVideoLibraryMessages() {
    const std::lock_guard lock(messagesMutex);
    std::string taken;
    taken.swap(messages);
    return taken;
}

}  // namespace host
