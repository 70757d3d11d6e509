#include "host/record/webp_encoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <iterator>

#include <webp/encode.h>

#include "host/record/changed_rect.h"
#include "host/record/timed_encoder.h"
#include "host/record/work_pool.h"

namespace host {

namespace {

constexpr std::int64_t MS_NS = 1'000'000;
// Viewers stretch very short WebP frames (10 ms or less) to 100 ms.
constexpr std::int64_t WEBP_MIN_DURATION_MS = 11;
// A frame's duration is a 24-bit field.
constexpr std::int64_t WEBP_MAX_DURATION_MS = 0xFFFFFF;

// The container, written as the frames come: RIFF, VP8X, ANIM, then one
// ANMF chunk a frame, as libwebpmux lays them out. What is known only at
// the end (the file's size, whether a frame has alpha) is patched in place.
constexpr std::int64_t RIFF_SIZE_AT = 4;
constexpr std::int64_t VP8X_FLAGS_AT = 20;
constexpr std::uint8_t ANIMATION_FLAG = 0x02;
constexpr std::uint8_t ALPHA_FLAG = 0x10;
constexpr std::size_t ANMF_HEADER_BYTES = 16;
// RIFF's size is 32 bits, counted from after itself.
constexpr std::int64_t WEBP_MAX_FILE_BYTES = 0xFFFFFFFFLL + 8 - 1;

void putLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A lossless bitstream says in its header whether its alpha is used.
bool losslessHasAlpha(const std::uint8_t* chunks, std::size_t size) {
    constexpr std::size_t SIGNATURE_AT = 8;  // after the chunk's tag and size
    if (size < SIGNATURE_AT + 5 || std::memcmp(chunks, "VP8L", 4) != 0) return std::memcmp(chunks, "ALPH", 4) == 0;
    const std::uint8_t* bits = chunks + SIGNATURE_AT + 1;
    return (bits[3] >> 4 & 1) != 0;
}

// A frame's picture through the encoder, on whichever thread: its chunks
// after the RIFF header, or the reason it failed.
// The picture is freed where it was made, by the caller: memory made on
// one thread and freed on another is slow to be used again.
struct EncodedFrame {
    std::vector<std::uint8_t> chunks;
    const char* failure = nullptr;
    WebPPicture picture;
};

EncodedFrame encodeFrame(const WebPConfig& config, WebPPicture picture) {
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool encoded = WebPEncode(&config, &picture) != 0;
    const WebPEncodingError code = picture.error_code;
    EncodedFrame frame;
    frame.picture = picture;
    constexpr std::size_t RIFF_HEADER_BYTES = 12;
    if (!encoded || writer.size < RIFF_HEADER_BYTES) {
        frame.failure = code == VP8_ENC_ERROR_OUT_OF_MEMORY ? "out of memory" : "WebP encoding failed";
    } else {
        frame.chunks.assign(writer.mem + RIFF_HEADER_BYTES, writer.mem + writer.size);
    }
    WebPMemoryWriterClear(&writer);
    return frame;
}

// A frame being encoded, and where it goes once it is.
struct FrameInFlight {
    PixelRect rect;
    std::int64_t durationMs = 0;
    bool blend = false;  // over the frame before
    std::future<EncodedFrame> encoded;
};

// Each frame is the rectangle that changed, encoded on its own and blended
// over the one before: unchanged pixels inside it are transparent. Encoding
// only that once is several times faster than WebPAnimEncoder, which
// encodes every frame whole and tries more than one way of writing it.
class WebpEncoder : public TimedEncoder {
public:
    WebpEncoder(const RecordSettings& settings, OutputFile& file)
        : TimedEncoder(settings, FrameTimeline(MS_NS, WEBP_MIN_DURATION_MS, WEBP_MAX_DURATION_MS)),
          file_(file),
          threads_(recordThreads(settings)),
          pool_(threads_) {}
    ~WebpEncoder() override {
        // Frames still in flight when the recording is given up.
        for (FrameInFlight& frame : inFlight_) {
            EncodedFrame encoded = frame.encoded.get();
            WebPPictureFree(&encoded.picture);
        }
    }
    WebpEncoder(const WebpEncoder&) = delete;
    WebpEncoder& operator=(const WebpEncoder&) = delete;

    bool open(std::string& error) {
        if (!WebPConfigInit(&config_)) return fail("libwebp version mismatch", error);
        config_.lossless = 1;
        // Measured: method 1 with little effort is as small as any and the
        // fastest of those that find the palette.
        config_.method = 1;
        config_.quality = 0;
        // The sizes are patched at the end.
        if (!file_.seekable()) return fail("WebP cannot be written into a pipe or a terminal", error);
        const auto pixels = static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height);
        shown_.assign(pixels, 0);
        now_.assign(pixels, 0);
        return true;
    }

protected:
    bool encode(const HeldPicture& picture, std::int64_t durationTicks, std::string& error) override {
        std::uint32_t colours[256];
        std::fill(std::begin(colours), std::end(colours), 0xFF000000u);
        std::copy(picture.palette.begin(), picture.palette.end(), colours);
        const std::size_t count = picture.pixels.size();
        for (std::size_t i = 0; i < count; ++i) now_[i] = colours[picture.pixels[i]];
        PixelRect rect{0, 0, size_.width, size_.height};
        if (started_) {
            // The rows as bytes: the columns come back four to a pixel.
            const PixelRect bytes =
                changedRect(reinterpret_cast<const std::uint8_t*>(now_.data()),
                            reinterpret_cast<const std::uint8_t*>(shown_.data()), size_.width * 4, size_.height);
            if (bytes.width == 0) {
                rect = PixelRect{0, 0, 1, 1};
            } else {
                // Frames start at even offsets.
                const int left = bytes.x / 4 & ~1;
                const int top = bytes.y & ~1;
                rect = PixelRect{left, top, (bytes.x + bytes.width + 3) / 4 - left, bytes.y + bytes.height - top};
            }
        }
        if (!writeFrame(rect, durationTicks, error)) return false;
        shown_.swap(now_);
        started_ = true;
        return true;
    }

    // Longer than a frame may last (over four hours): one pixel of the
    // same picture carries the rest.
    bool encodeLonger(const HeldPicture&, std::int64_t durationTicks, std::string& error) override {
        now_ = shown_;
        return writeFrame(PixelRect{0, 0, 1, 1}, durationTicks, error);
    }

    bool close(std::int64_t, std::string& error) override {
        while (!inFlight_.empty()) {
            if (!writeOldest(error)) return false;
        }
        // One frame is a still picture, as libwebpmux makes it: the
        // encoder's own file.
        if (frames_ == 1) {
            std::uint8_t riff[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
            const std::size_t chunkBytes = firstFrame_.size() - 8 - ANMF_HEADER_BYTES;
            putLe(riff + 4, static_cast<std::uint32_t>(4 + chunkBytes), 4);
            if (!file_.write(riff, sizeof riff) ||
                !file_.write(firstFrame_.data() + 8 + ANMF_HEADER_BYTES, chunkBytes)) {
                return fail(std::strerror(file_.writeErrno()), error);
            }
            return true;
        }
        if (frames_ == 0 && !writeStart(error)) return false;
        std::uint8_t size[4];
        putLe(size, static_cast<std::uint32_t>(written_ - 8), 4);
        const std::uint8_t flags = ANIMATION_FLAG | (alpha_ ? ALPHA_FLAG : 0);
        if (!file_.seek(RIFF_SIZE_AT, SEEK_SET) || !file_.write(size, sizeof size) ||
            !file_.seek(VP8X_FLAGS_AT, SEEK_SET) || !file_.write(&flags, 1) || !file_.seek(0, SEEK_END)) {
            return fail(std::strerror(file_.writeErrno() != 0 ? file_.writeErrno() : errno), error);
        }
        return true;
    }

private:
    bool fail(const char* reason, std::string& error) const {
        error = file_.failure(reason != nullptr && *reason ? reason : "WebP encoding failed");
        return false;
    }

    // `rect` of now_ as a frame lasting `durationMs`; pixels that did not
    // change from shown_ are left transparent after the first frame.
    bool writeFrame(const PixelRect& rect, std::int64_t durationMs, std::string& error) {
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) return fail("libwebp version mismatch", error);
        picture.use_argb = 1;
        picture.width = rect.width;
        picture.height = rect.height;
        if (!WebPPictureAlloc(&picture)) return fail("out of memory", error);
        const auto width = static_cast<std::size_t>(size_.width);
        for (int y = 0; y < rect.height; ++y) {
            const std::size_t at = static_cast<std::size_t>(rect.y + y) * width + static_cast<std::size_t>(rect.x);
            const std::uint32_t* now = now_.data() + at;
            const std::uint32_t* before = shown_.data() + at;
            std::uint32_t* out = picture.argb + static_cast<std::ptrdiff_t>(y) * picture.argb_stride;
            // A local width: a store of a pixel could change rect as far as
            // the compiler knows, which keeps it from doing many at once.
            const int count = rect.width;
            if (!started_) {
                std::copy_n(now, count, out);
            } else {
                for (int x = 0; x < count; ++x) out[x] = now[x] == before[x] ? 0u : now[x];
            }
        }
        // Frames are encoded on threads, each on its own, and written in
        // their order; with one thread each is written as it comes.
        inFlight_.push_back({rect, durationMs, started_,
                             pool_.run([config = config_, picture] { return encodeFrame(config, picture); })});
        if (static_cast<int>(inFlight_.size()) >= threads_) return writeOldest(error);
        return true;
    }

    // The oldest frame in flight, once encoded, into the file.
    bool writeOldest(std::string& error) {
        FrameInFlight frame = std::move(inFlight_.front());
        inFlight_.pop_front();
        EncodedFrame encoded = frame.encoded.get();
        WebPPictureFree(&encoded.picture);
        if (encoded.failure != nullptr) return fail(encoded.failure, error);
        const std::uint8_t* chunks = encoded.chunks.data();
        const std::size_t chunkBytes = encoded.chunks.size();
        const PixelRect& rect = frame.rect;
        std::uint8_t header[8 + ANMF_HEADER_BYTES] = {'A', 'N', 'M', 'F'};
        putLe(header + 4, static_cast<std::uint32_t>(ANMF_HEADER_BYTES + chunkBytes), 4);
        putLe(header + 8, static_cast<std::uint32_t>(rect.x / 2), 3);
        putLe(header + 11, static_cast<std::uint32_t>(rect.y / 2), 3);
        putLe(header + 14, static_cast<std::uint32_t>(rect.width - 1), 3);
        putLe(header + 17, static_cast<std::uint32_t>(rect.height - 1), 3);
        putLe(header + 20, static_cast<std::uint32_t>(frame.durationMs), 3);
        header[23] = frame.blend ? 0 : 0x02;  // blend over the frame before, or not; no disposal
        alpha_ = alpha_ || losslessHasAlpha(chunks, chunkBytes);
        ++frames_;
        if (frames_ == 1) {
            // Held until a second frame says the file is an animation.
            firstFrame_.assign(header, header + sizeof header);
            firstFrame_.insert(firstFrame_.end(), chunks, chunks + chunkBytes);
            return true;
        }
        if (frames_ == 2 && !writeStart(error)) return false;
        return writeChunk(header, sizeof header, error) && writeChunk(chunks, chunkBytes, error);
    }

    // The file's header and the first frame.
    bool writeStart(std::string& error) {
        std::uint8_t header[12 + 18 + 14] = {'R', 'I', 'F', 'F', 0,   0,  0, 0, 'W', 'E',           'B',
                                             'P', 'V', 'P', '8', 'X', 10, 0, 0, 0,   ANIMATION_FLAG};
        putLe(header + 24, static_cast<std::uint32_t>(size_.width - 1), 3);
        putLe(header + 27, static_cast<std::uint32_t>(size_.height - 1), 3);
        std::memcpy(header + 30, "ANIM", 4);  // NOLINT(bugprone-not-null-terminated-result): a chunk's name, no string
        putLe(header + 34, 6, 4);
        putLe(header + 38, 0xFF000000u, 4);  // black
        putLe(header + 42, 0, 2);            // loop for ever
        const bool wrote =
            writeChunk(header, sizeof header, error) && writeChunk(firstFrame_.data(), firstFrame_.size(), error);
        firstFrame_ = {};
        return wrote;
    }

    bool writeChunk(const std::uint8_t* bytes, std::size_t size, std::string& error) {
        written_ += static_cast<std::int64_t>(size);
        if (written_ > WEBP_MAX_FILE_BYTES) return fail("a WebP file cannot hold more than 4 GB", error);
        if (!file_.write(bytes, size)) return fail(std::strerror(file_.writeErrno()), error);
        return true;
    }

    OutputFile& file_;
    std::int64_t written_ = 0;  // the file's size so far
    bool alpha_ = false;        // a frame uses its alpha
    std::int64_t frames_ = 0;
    std::vector<std::uint8_t> firstFrame_;  // its ANMF chunk, until a second comes
    WebPConfig config_{};
    const int threads_;
    std::deque<FrameInFlight> inFlight_;  // oldest first, at most threads_
    WorkPool pool_;
    std::vector<std::uint32_t> shown_;  // the picture as a viewer shows it now
    std::vector<std::uint32_t> now_;
    bool started_ = false;
};

}  // namespace

std::unique_ptr<FrameEncoder> makeWebpEncoder(const RecordSettings& settings, OutputFile& file, std::string& error) {
    auto encoder = std::make_unique<WebpEncoder>(settings, file);
    if (!encoder->open(error)) return nullptr;
    return encoder;
}

}  // namespace host
