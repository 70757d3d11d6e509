#include "host/record/webp_encoder.h"

#include <cerrno>
#include <cstring>

#include <webp/encode.h>
#include <webp/mux.h>

#include "host/record/frame_timing.h"

namespace host {

namespace {

constexpr std::int64_t MS_NS = 1'000'000;
// Viewers stretch very short WebP frames (10 ms or less) to 100 ms.
constexpr std::int64_t WEBP_MIN_DURATION_MS = 11;

struct AnimEncoderDeleter {
    void operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }
};

class WebpEncoder : public TimedEncoder {
public:
    WebpEncoder(const RecordSettings& settings, OutputFile& file)
        : TimedEncoder(settings, FrameTimeline(MS_NS, WEBP_MIN_DURATION_MS)), file_(file) {}
    ~WebpEncoder() override { WebPPictureFree(&picture_); }

    bool open(std::string& error) {
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config_) || !WebPPictureInit(&picture_)) {
            return fail("libwebp version mismatch", error);
        }
        // Key frames only where the encoder finds them worth it: between
        // frames a few circles change.
        options.kmax = 0;
        options.anim_params.loop_count = 0;
        config_.lossless = 1;
        // Measured: method 0 makes frames 20 times larger (no palette);
        // method 1 with little effort is as small as any and the fastest
        // after it.
        config_.method = 1;
        config_.quality = 0;
        encoder_.reset(WebPAnimEncoderNew(size_.width, size_.height, &options));
        picture_.use_argb = 1;
        picture_.width = size_.width;
        picture_.height = size_.height;
        if (!encoder_ || !WebPPictureAlloc(&picture_)) return fail("out of memory", error);
        return true;
    }

protected:
    bool encode(const HeldPicture& picture, std::int64_t, std::string& error) override {
        const std::size_t count = picture.pixels.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t index = picture.pixels[i];
            picture_.argb[i] = index < picture.palette.size() ? picture.palette[index] : 0xFF000000u;
        }
        if (!WebPAnimEncoderAdd(encoder_.get(), &picture_, static_cast<int>(picture.startTicks), &config_)) {
            return fail(WebPAnimEncoderGetError(encoder_.get()), error);
        }
        return true;
    }

    bool close(std::int64_t endTicks, std::string& error) override {
        WebPData data;
        WebPDataInit(&data);
        const bool assembled = WebPAnimEncoderAdd(encoder_.get(), nullptr, static_cast<int>(endTicks), nullptr) &&
                               WebPAnimEncoderAssemble(encoder_.get(), &data);
        if (!assembled) return fail(WebPAnimEncoderGetError(encoder_.get()), error);
        const bool written = file_.write(data.bytes, data.size);
        WebPDataClear(&data);
        if (!written) return fail(std::strerror(errno), error);
        return true;
    }

private:
    bool fail(const char* reason, std::string& error) const {
        error = "cannot write " + file_.path() + ": " + (reason != nullptr && *reason ? reason : "WebP encoding failed");
        return false;
    }

    OutputFile& file_;
    std::unique_ptr<WebPAnimEncoder, AnimEncoderDeleter> encoder_;
    WebPConfig config_{};
    WebPPicture picture_{};
};

}  // namespace

std::unique_ptr<FrameEncoder> makeWebpEncoder(const RecordSettings& settings, OutputFile& file, std::string& error) {
    auto encoder = std::make_unique<WebpEncoder>(settings, file);
    if (!encoder->open(error)) return nullptr;
    return encoder;
}

}  // namespace host
