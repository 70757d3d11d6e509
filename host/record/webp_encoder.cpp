#include "host/record/webp_encoder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <optional>

#include <webp/encode.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

// Each frame is a thread's work, and the frames come faster than four
// threads encode them; each thread's encoder holds some 15 bytes a pixel
// of its frame. Twelve at 640 x 480 hold about 60 MB; larger frames get
// fewer threads, never fewer than four, the other formats' number.
constexpr std::int64_t WEBP_PIXELS_ON_THREADS = 12 * 640LL * 480;
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator keeps what each thread freed in caches
// of that thread's own, never merged: on twelve threads a recording's peak
// grew by 2 MB more over 18,000 frames than on four.
constexpr int WEBP_MAX_THREADS = 4;
#else
constexpr int WEBP_MAX_THREADS = 12;
#endif

int webpThreads(const RecordSettings& settings) {
    const RecordSize size = recordSize(settings);
    const std::int64_t pixels = static_cast<std::int64_t>(size.width) * size.height;
    return recordThreads(
        settings, static_cast<int>(std::clamp<std::int64_t>(WEBP_PIXELS_ON_THREADS / pixels, 4, WEBP_MAX_THREADS)));
}

// libwebp takes and frees some megabytes for each frame. glibc gives such
// blocks back to the system as they are freed (a thread's heap trimmed, a
// large block unmapped), and every page of them then faults in zeroed when
// the next frame takes it again: a fourth of the recording's time went to
// that. Kept, they are taken again as they are; what is kept is what the
// threads' encoders had at once, which they would have again anyway.
void keepEncoderMemory() {
#if defined(__GLIBC__)
    constexpr int MOST_MAPPED_ALONE = 32 << 20;  // glibc's largest threshold
    mallopt(M_MMAP_THRESHOLD, MOST_MAPPED_ALONE);
    mallopt(M_TRIM_THRESHOLD, 2 * MOST_MAPPED_ALONE);
#endif
}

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

// A picture as the frames on threads see it: its indexes and all 256
// colours (those the palette leaves out are black).
struct Shot {
    std::vector<std::uint8_t> pixels;
    std::array<std::uint32_t, 256> colours{};
};

// Which pixels of `now` show another colour than in `before`.
class ColourChange {
public:
    ColourChange(const Shot& now, const Shot& before)
        : now_(now.colours), before_(before.colours), samePalette_(now.colours == before.colours) {}

    // The first x in [from, to) where row `a` (of now) shows another colour
    // than row `b` (of before), or `to`.
    int first(const std::uint8_t* a, const std::uint8_t* b, int from, int to) const {
        for (int x = from; x < to;) {
            if (samePalette_ && x + 8 <= to && equal8(a + x, b + x)) {
                x += 8;
            } else if (changed(a[x], b[x])) {
                return x;
            } else {
                ++x;
            }
        }
        return to;
    }
    // One past the last x in [from, to) where the colours differ, or `from`.
    int last(const std::uint8_t* a, const std::uint8_t* b, int from, int to) const {
        for (int x = to; x > from;) {
            if (samePalette_ && x - 8 >= from && equal8(a + x - 8, b + x - 8)) {
                x -= 8;
            } else if (--x, changed(a[x], b[x])) {
                return x + 1;
            }
        }
        return from;
    }
    // `count` pixels of row `a` as a frame over row `b`: the colour where it
    // changed, else transparent.
    void over(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t* out, int count) const {
        for (int x = 0; x < count;) {
            if (samePalette_ && x + 8 <= count && equal8(a + x, b + x)) {
                std::fill_n(out + x, 8, 0u);
                x += 8;
            } else {
                out[x] = changed(a[x], b[x]) ? now_[a[x]] : 0u;
                ++x;
            }
        }
    }

private:
    bool changed(std::uint8_t a, std::uint8_t b) const { return now_[a] != before_[b]; }

    // Equal indexes show one colour while the palette is the same.
    static bool equal8(const std::uint8_t* a, const std::uint8_t* b) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        return x == y;
    }

    const std::array<std::uint32_t, 256>& now_;
    const std::array<std::uint32_t, 256>& before_;
    const bool samePalette_;
};

// The smallest rectangle holding every pixel whose colour changed; empty
// (width 0) when none did.
PixelRect changedPixels(const ColourChange& change, const Shot& now, const Shot& before, int width, int height) {
    const auto w = static_cast<std::size_t>(width);
    auto row = [w](const Shot& shot, int y) { return shot.pixels.data() + static_cast<std::size_t>(y) * w; };
    auto rowChanged = [&](int y) { return change.first(row(now, y), row(before, y), 0, width) < width; };
    int top = 0;
    while (top < height && !rowChanged(top)) ++top;
    if (top == height) return {};
    int bottom = height;
    while (!rowChanged(bottom - 1)) --bottom;
    int left = width;
    int right = 0;
    for (int y = top; y < bottom; ++y) {
        left = change.first(row(now, y), row(before, y), 0, left);
        right = change.last(row(now, y), row(before, y), right, width);
    }
    return PixelRect{left, top, right - left, bottom - top};
}

// A frame as the encoder wrote it, where it goes, or the reason it failed.
struct EncodedFrame {
    std::vector<std::uint8_t> riff;  // a file of its own: RIFF's header, then the chunks
    PixelRect rect;
    const char* failure = nullptr;
};

constexpr std::size_t RIFF_HEADER_BYTES = 12;

int appendBytes(const std::uint8_t* data, std::size_t size, const WebPPicture* picture) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(picture->custom_ptr);
    out->insert(out->end(), data, data + size);
    return 1;
}

// `now` as a frame over `before` (none for the first): the rectangle that
// changed, its unchanged pixels transparent, through the encoder. Runs on
// whichever thread, and frees there what it takes.
EncodedFrame encodeFrame(const WebPConfig& config, const Shot* before, const Shot& now, RecordSize size) {
    EncodedFrame frame;
    frame.rect = PixelRect{0, 0, size.width, size.height};
    std::optional<ColourChange> change;
    if (before != nullptr) {
        change.emplace(now, *before);
        const PixelRect changed = changedPixels(*change, now, *before, size.width, size.height);
        if (changed.width == 0) {
            frame.rect = PixelRect{0, 0, 1, 1};
        } else {
            // Frames start at even offsets.
            const int left = changed.x & ~1;
            const int top = changed.y & ~1;
            frame.rect = PixelRect{left, top, changed.x + changed.width - left, changed.y + changed.height - top};
        }
    }
    const PixelRect& rect = frame.rect;
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) {
        frame.failure = "libwebp version mismatch";
        return frame;
    }
    picture.use_argb = 1;
    picture.width = rect.width;
    picture.height = rect.height;
    if (!WebPPictureAlloc(&picture)) {
        frame.failure = "out of memory";
        return frame;
    }
    const auto width = static_cast<std::size_t>(size.width);
    for (int y = 0; y < rect.height; ++y) {
        const std::size_t at = static_cast<std::size_t>(rect.y + y) * width + static_cast<std::size_t>(rect.x);
        const std::uint8_t* a = now.pixels.data() + at;
        std::uint32_t* out = picture.argb + static_cast<std::ptrdiff_t>(y) * picture.argb_stride;
        if (change) {
            change->over(a, before->pixels.data() + at, out, rect.width);
        } else {
            std::transform(a, a + rect.width, out, [&now](std::uint8_t i) { return now.colours[i]; });
        }
    }
    picture.writer = appendBytes;
    picture.custom_ptr = &frame.riff;
    const bool encoded = WebPEncode(&config, &picture) != 0;
    if (!encoded || frame.riff.size() < RIFF_HEADER_BYTES) {
        frame.failure = picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY ? "out of memory" : "WebP encoding failed";
    }
    WebPPictureFree(&picture);
    return frame;
}

// A frame being encoded, and how it goes into the file once it is.
struct FrameInFlight {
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
          threads_(webpThreads(settings)),
          // A frame or two more than threads keeps each busy while the
          // oldest is waited for; one thread writes each frame as it comes.
          depth_(threads_ > 1 ? threads_ + threads_ / 2 : 1),
          shots_(static_cast<std::size_t>(depth_) + 1),
          pool_(threads_) {}
    ~WebpEncoder() override {
        // Frames still in flight when the recording is given up read the
        // shots until they are done.
        for (FrameInFlight& frame : inFlight_) frame.encoded.wait();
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
        keepEncoderMemory();
        return true;
    }

protected:
    bool encode(const HeldPicture& picture, std::int64_t durationTicks, std::string& error) override {
        // Frames in flight read at most depth_ shots before this one.
        Shot& shot = shots_[static_cast<std::size_t>(shotsTaken_ % static_cast<std::int64_t>(shots_.size()))];
        shot.pixels.assign(picture.pixels.begin(), picture.pixels.end());
        std::fill(shot.colours.begin(), shot.colours.end(), 0xFF000000u);
        std::copy_n(picture.palette.begin(), std::min<std::size_t>(picture.palette.size(), 256), shot.colours.begin());
        const Shot* before = shown_;
        shown_ = &shot;
        ++shotsTaken_;
        return writeFrame(before, shot, durationTicks, error);
    }

    // Longer than a frame may last (over four hours): the same picture
    // again, one unchanged pixel, carries the rest.
    bool encodeLonger(const HeldPicture&, std::int64_t durationTicks, std::string& error) override {
        return writeFrame(shown_, *shown_, durationTicks, error);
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

    // `now` over `before` as a frame lasting `durationMs`, encoded on a
    // thread; frames are written in their order.
    bool writeFrame(const Shot* before, const Shot& now, std::int64_t durationMs, std::string& error) {
        inFlight_.push_back({durationMs, before != nullptr, pool_.run([config = config_, before, &now, size = size_] {
                                 return encodeFrame(config, before, now, size);
                             })});
        if (static_cast<int>(inFlight_.size()) >= depth_) return writeOldest(error);
        return true;
    }

    // The oldest frame in flight, once encoded, into the file.
    bool writeOldest(std::string& error) {
        FrameInFlight frame = std::move(inFlight_.front());
        inFlight_.pop_front();
        const EncodedFrame encoded = frame.encoded.get();
        if (encoded.failure != nullptr) return fail(encoded.failure, error);
        const std::uint8_t* chunks = encoded.riff.data() + RIFF_HEADER_BYTES;
        const std::size_t chunkBytes = encoded.riff.size() - RIFF_HEADER_BYTES;
        const PixelRect& rect = encoded.rect;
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
    const int depth_;          // frames in flight at most
    std::vector<Shot> shots_;  // the pictures of the last frames, round
    std::int64_t shotsTaken_ = 0;
    const Shot* shown_ = nullptr;         // the picture as a viewer shows it now
    std::deque<FrameInFlight> inFlight_;  // oldest first
    WorkPool pool_;
};

}  // namespace

std::unique_ptr<FrameEncoder> makeWebpEncoder(const RecordSettings& settings, OutputFile& file, std::string& error) {
    auto encoder = std::make_unique<WebpEncoder>(settings, file);
    if (!encoder->open(error)) return nullptr;
    return encoder;
}

}  // namespace host
