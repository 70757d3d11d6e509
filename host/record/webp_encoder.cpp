#include "host/record/webp_encoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include <webp/encode.h>
#include <webp/mux.h>

#include "host/record/changed_rect.h"
#include "host/record/timed_encoder.h"

namespace host {

namespace {

constexpr std::int64_t MS_NS = 1'000'000;
// Viewers stretch very short WebP frames (10 ms or less) to 100 ms.
constexpr std::int64_t WEBP_MIN_DURATION_MS = 11;
// A frame's duration is a 24-bit field.
constexpr std::int64_t WEBP_MAX_DURATION_MS = 0xFFFFFF;

struct MuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// Each frame is the rectangle that changed, encoded on its own and blended
// over the one before: unchanged pixels inside it are transparent. Encoding
// only that once is several times faster than WebPAnimEncoder, which
// encodes every frame whole and tries more than one way of writing it.
class WebpEncoder : public TimedEncoder {
public:
    WebpEncoder(const RecordSettings& settings, OutputFile& file)
        : TimedEncoder(settings, FrameTimeline(MS_NS, WEBP_MIN_DURATION_MS)), file_(file) {}

    bool open(std::string& error) {
        if (!WebPConfigInit(&config_)) return fail("libwebp version mismatch", error);
        config_.lossless = 1;
        // Measured: method 1 with little effort is as small as any and the
        // fastest of those that find the palette.
        config_.method = 1;
        config_.quality = 0;
        mux_.reset(WebPMuxNew());
        if (!mux_) return fail("out of memory", error);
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
        std::int64_t duration = durationTicks;
        if (!writeFrame(rect, std::min(duration, WEBP_MAX_DURATION_MS), error)) return false;
        shown_.swap(now_);
        started_ = true;
        // Longer than a frame may last (over four hours): more of the same.
        for (duration -= WEBP_MAX_DURATION_MS; duration > 0; duration -= WEBP_MAX_DURATION_MS) {
            now_ = shown_;
            if (!writeFrame(PixelRect{0, 0, 1, 1}, std::min(duration, WEBP_MAX_DURATION_MS), error)) return false;
        }
        return true;
    }

    bool close(std::int64_t, std::string& error) override {
        WebPMuxAnimParams params{0xFF000000u, 0};  // black, loop for ever
        if (WebPMuxSetCanvasSize(mux_.get(), size_.width, size_.height) != WEBP_MUX_OK ||
            WebPMuxSetAnimationParams(mux_.get(), &params) != WEBP_MUX_OK) {
            return fail("cannot assemble the animation", error);
        }
        WebPData data;
        WebPDataInit(&data);
        if (WebPMuxAssemble(mux_.get(), &data) != WEBP_MUX_OK) return fail("cannot assemble the animation", error);
        const bool written = file_.write(data.bytes, data.size);
        WebPDataClear(&data);
        if (!written) return fail(std::strerror(errno), error);
        return true;
    }

private:
    bool fail(const char* reason, std::string& error) const {
        error =
            "cannot write " + file_.path() + ": " + (reason != nullptr && *reason ? reason : "WebP encoding failed");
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
        WebPMemoryWriter writer;
        WebPMemoryWriterInit(&writer);
        picture.writer = WebPMemoryWrite;
        picture.custom_ptr = &writer;
        const bool encoded = WebPEncode(&config_, &picture) != 0;
        const WebPEncodingError code = picture.error_code;
        WebPPictureFree(&picture);
        if (!encoded) {
            WebPMemoryWriterClear(&writer);
            return fail(code == VP8_ENC_ERROR_OUT_OF_MEMORY ? "out of memory" : "WebP encoding failed", error);
        }
        WebPMuxFrameInfo frame{};
        frame.bitstream.bytes = writer.mem;
        frame.bitstream.size = writer.size;
        frame.x_offset = rect.x;
        frame.y_offset = rect.y;
        frame.duration = static_cast<int>(durationMs);
        frame.id = WEBP_CHUNK_ANMF;
        frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
        frame.blend_method = started_ ? WEBP_MUX_BLEND : WEBP_MUX_NO_BLEND;
        const WebPMuxError pushed = WebPMuxPushFrame(mux_.get(), &frame, 1);
        WebPMemoryWriterClear(&writer);
        if (pushed != WEBP_MUX_OK) return fail(pushed == WEBP_MUX_MEMORY_ERROR ? "out of memory" : "bad frame", error);
        return true;
    }

    OutputFile& file_;
    std::unique_ptr<WebPMux, MuxDeleter> mux_;
    WebPConfig config_{};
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
