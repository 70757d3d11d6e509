#include "host/record/video_encoder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "host/record/timed_encoder.h"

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

class VideoEncoder : public TimedEncoder {
public:
    VideoEncoder(const RecordSettings& settings, OutputFile& file)
        : TimedEncoder(settings, FrameTimeline(MS_NS, 1)), settings_(settings), file_(file) {}

    ~VideoEncoder() override {
        sws_freeContext(scaler_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        if (format_ != nullptr) {
            freeFileContext(format_->pb, false);
            avformat_free_context(format_);
        }
    }

    bool open(std::string& error) {
        av_log_set_callback(keepLibraryMessage);
        const bool webm = settings_.format == RecordFormat::Webm;
        const char* codecName = webm ? "libvpx-vp9" : "libx264";
        int status = avformat_alloc_output_context2(&format_, nullptr, webm ? "webm" : "mp4", nullptr);
        if (status < 0) return fail("no " + std::string(webm ? "WebM" : "MP4") + " muxer", status, error);
        const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
        if (codec == nullptr) return fail(std::string("no ") + codecName + " encoder", 0, error);
        stream_ = avformat_new_stream(format_, nullptr);
        codec_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (stream_ == nullptr || codec_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
            return fail("out of memory", 0, error);
        }
        return openCodec(codec, codecName, webm, error) && prepareFrame(error) && startFile(webm, error);
    }

    bool encode(const HeldPicture& picture, std::int64_t durationTicks, std::string& error) override {
        int status = av_frame_make_writable(frame_);
        if (status < 0) return fail("frame buffer", status, error);
        if (codec_->pix_fmt == AV_PIX_FMT_GBRP) {
            // Straight from the palette: a conversion by way of YUV would be off by one here and there.
            std::uint8_t red[256] = {};
            std::uint8_t green[256] = {};
            std::uint8_t blue[256] = {};
            for (std::size_t i = 0; i < picture.palette.size(); ++i) {
                red[i] = static_cast<std::uint8_t>(picture.palette[i] >> 16);
                green[i] = static_cast<std::uint8_t>(picture.palette[i] >> 8);
                blue[i] = static_cast<std::uint8_t>(picture.palette[i]);
            }
            for (int y = 0; y < size_.height; ++y) {
                const std::uint8_t* from = picture.pixels.data() + static_cast<std::size_t>(y) * size_.width;
                std::uint8_t* g = frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0];
                std::uint8_t* b = frame_->data[1] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[1];
                std::uint8_t* r = frame_->data[2] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[2];
                for (int x = 0; x < size_.width; ++x) {
                    r[x] = red[from[x]];
                    g[x] = green[from[x]];
                    b[x] = blue[from[x]];
                }
            }
        } else {
            std::uint32_t palette[256] = {};
            std::copy(picture.palette.begin(), picture.palette.end(), palette);
            const std::uint8_t* source[4] = {picture.pixels.data(), reinterpret_cast<const std::uint8_t*>(palette),
                                             nullptr, nullptr};
            const int sourceStride[4] = {size_.width, 0, 0, 0};
            sws_scale(scaler_, source, sourceStride, 0, size_.height, frame_->data, frame_->linesize);
        }
        frame_->pts = picture.startTicks;
        durations_[picture.startTicks] = durationTicks;
        status = avcodec_send_frame(codec_, frame_);
        if (status < 0) return fail("encoding", status, error);
        return drain(error);
    }

    bool close(std::int64_t, std::string& error) override {
        int status = avcodec_send_frame(codec_, nullptr);
        if (status < 0) return fail("encoding", status, error);
        if (!drain(error)) return false;
        status = av_write_trailer(format_);
        if (status < 0) return fail("", status, error);
        avio_flush(format_->pb);
        if (format_->pb->error < 0) return fail("", format_->pb->error, error);
        return true;
    }

private:
    // The codec at the recording's size, with the format's settings.
    bool openCodec(const AVCodec* codec, const char* codecName, bool webm, std::string& error) {
        codec_->width = size_.width;
        codec_->height = size_.height;
        codec_->time_base = MS_TIME_BASE;
        codec_->framerate = AVRational{50, 1};  // nominal: every frame carries its own time
        // 4:3 from 640 x 400: each pixel 6/5 as tall as wide.
        codec_->sample_aspect_ratio = settings_.fourThree ? AVRational{5, 6} : AVRational{1, 1};
        // Four threads: what a frame of 640 x 400 keeps busy (more wait on
        // one another), and no slower on two cores than one.
        codec_->thread_count = RECORD_CODEC_THREADS;
        codec_->gop_size = 250;
        AVDictionary* options = nullptr;
        if (webm) {
            // Lossless in RGB: the colours exactly; fast settings, as the
            // picture is flat and changes little from frame to frame.
            codec_->pix_fmt = AV_PIX_FMT_GBRP;
            codec_->colorspace = AVCOL_SPC_RGB;
            av_dict_set(&options, "lossless", "1", 0);
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            // Rows in parallel: without it libvpx's threads share out
            // tile columns, of which a picture this narrow has one.
            av_dict_set(&options, "row-mt", "1", 0);
            // No look-ahead: 25 frames held in libvpx, 48 MB of the
            // recording's memory, for nothing a lossless picture needs.
            av_dict_set(&options, "lag-in-frames", "0", 0);
        } else {
            codec_->pix_fmt = AV_PIX_FMT_YUV420P;
            codec_->colorspace = AVCOL_SPC_SMPTE170M;
            codec_->color_range = AVCOL_RANGE_MPEG;
            // Measured on a whole run: twice as fast as veryfast with the
            // animation tuning, for files half as large again. Without
            // B-frames or look-ahead a frame is written as it comes; the
            // threads take a frame each (zerolatency's slices of one frame
            // are slower and larger).
            codec_->thread_type = FF_THREAD_FRAME;
            av_dict_set(&options, "preset", "superfast", 0);
            av_dict_set(&options, "crf", "18", 0);
            av_dict_set(&options, "x264-params", "bframes=0:rc-lookahead=0:sync-lookahead=0:sliced-threads=0", 0);
        }
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int status = avcodec_open2(codec_, codec, &options);
        av_dict_free(&options);
        if (status < 0) return fail(std::string("cannot start ") + codecName, status, error);
        status = avcodec_parameters_from_context(stream_->codecpar, codec_);
        if (status < 0) return fail("stream parameters", status, error);
        stream_->time_base = MS_TIME_BASE;
        stream_->sample_aspect_ratio = codec_->sample_aspect_ratio;
        return true;
    }

    // The frame each picture goes into, and the conversion to its colours
    // when they are not RGB.
    bool prepareFrame(std::string& error) {
        frame_->format = codec_->pix_fmt;
        frame_->width = size_.width;
        frame_->height = size_.height;
        const int status = av_frame_get_buffer(frame_, 0);
        if (status < 0) return fail("frame buffer", status, error);
        if (codec_->pix_fmt != AV_PIX_FMT_GBRP) {
            scaler_ = sws_getContext(size_.width, size_.height, AV_PIX_FMT_PAL8, size_.width, size_.height,
                                     codec_->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
            if (scaler_ == nullptr) return fail("no colour conversion", 0, error);
        }
        return true;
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

protected:
    bool fail(const std::string& what, int status, std::string& error) const {
        error = file_.failure(what);
        if (status < 0) error += (what.empty() ? "" : ": ") + averror(status);
        return false;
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
            av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            status = av_interleaved_write_frame(format_, packet_);
            if (status < 0) return fail("", status, error);
        }
    }

    const RecordSettings settings_;
    OutputFile& file_;
    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    std::map<std::int64_t, std::int64_t> durations_;  // frame time -> duration, in ms
};

}  // namespace

std::unique_ptr<FrameEncoder> makeVideoEncoder(const RecordSettings& settings, OutputFile& file, std::string& error) {
    auto encoder = std::make_unique<VideoEncoder>(settings, file);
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
