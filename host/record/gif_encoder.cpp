#include "host/record/gif_encoder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>

#include <gif_lib.h>

#include "host/record/changed_rect.h"
#include "host/record/work_pool.h"

namespace host {

namespace {

constexpr std::int64_t CS_NS = 10'000'000;
constexpr std::int64_t GIF_MAX_DELAY_CS = 65535;

int gifWrite(GifFileType* gif, const GifByteType* bytes, int size) {
    auto* file = static_cast<OutputFile*>(gif->UserData);
    return file->write(bytes, static_cast<std::size_t>(size)) ? size : 0;
}

int gifWriteToMemory(GifFileType* gif, const GifByteType* bytes, int size) {
    auto* memory = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    memory->insert(memory->end(), bytes, bytes + size);
    return size;
}

struct ColourMapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

using ColourMap = std::unique_ptr<ColorMapObject, ColourMapDeleter>;

ColourMap colourMap(const std::vector<std::uint32_t>& palette) {
    // One entry more than the palette for the transparent index.
    const int bits = std::max(1, GifBitSize(static_cast<int>(std::min<std::size_t>(palette.size() + 1, 256))));
    ColourMap map(GifMakeMapObject(1 << bits, nullptr));
    if (!map) return map;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        map->Colors[i] = GifColorType{static_cast<GifByteType>(palette[i] >> 16),
                                      static_cast<GifByteType>(palette[i] >> 8), static_cast<GifByteType>(palette[i])};
    }
    return map;
}

// One image as the file holds it: its graphic control extension, its
// descriptor (with its own palette if `local` has one) and its LZW data.
struct GifImage {
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<std::uint32_t> global;  // the file's palette: the LZW code size follows it
    std::vector<std::uint32_t> local;   // empty: none
    GifByteType control[4] = {};
    PixelRect rect;
    std::vector<GifPixelType> pixels;  // rect's, row by row
};

struct EncodedImage {
    std::vector<std::uint8_t> bytes;
    int errorCode = 0;  // giflib's, when it failed
};

// Through a giflib writer of its own, on whichever thread; what the
// writer puts before the image (its header and screen) is left out.
EncodedImage encodeImage(const GifImage& image) {
    EncodedImage encoded;
    std::vector<std::uint8_t> memory;
    GifFileType* gif = EGifOpen(&memory, gifWriteToMemory, &encoded.errorCode);
    if (gif == nullptr) return encoded;
    EGifSetGifVersion(gif, true);
    const ColourMap global = colourMap(image.global);
    const ColourMap local = image.local.empty() ? nullptr : colourMap(image.local);
    bool ok = global && (image.local.empty() || local) &&
              EGifPutScreenDesc(gif, image.screenWidth, image.screenHeight, 8, 0, global.get()) == GIF_OK;
    const std::size_t header = memory.size();
    const PixelRect& r = image.rect;
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof image.control, image.control) == GIF_OK &&
         EGifPutImageDesc(gif, r.x, r.y, r.width, r.height, false, local.get()) == GIF_OK;
    for (int y = 0; ok && y < r.height; ++y) {
        auto* row = const_cast<GifPixelType*>(image.pixels.data()) + static_cast<std::ptrdiff_t>(y) * r.width;
        ok = EGifPutLine(gif, row, r.width) == GIF_OK;
    }
    if (ok) {
        encoded.bytes.assign(memory.begin() + static_cast<std::ptrdiff_t>(header), memory.end());
    } else {
        encoded.errorCode = gif->Error != 0 ? gif->Error : E_GIF_ERR_NOT_ENOUGH_MEM;
    }
    EGifCloseFile(gif, nullptr);
    return encoded;
}

class GifEncoder : public TimedEncoder {
public:
    GifEncoder(const RecordSettings& settings, OutputFile& file)
        : TimedEncoder(settings, FrameTimeline(CS_NS, GIF_MIN_DELAY_CS, GIF_MAX_DELAY_CS)),
          file_(file),
          threads_(recordThreads(settings)),
          pool_(threads_) {}
    ~GifEncoder() override {
        if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
    }

    bool open(std::string& error) {
        int code = 0;
        gif_ = EGifOpen(&file_, gifWrite, &code);
        if (gif_ == nullptr) return fail(code, error);
        EGifSetGifVersion(gif_, true);
        return true;
    }

protected:
    bool encode(const HeldPicture& picture, std::int64_t durationTicks, std::string& error) override {
        if (!started_ && !start(picture, error)) return false;
        const bool samePalette = picture.palette == palette_;
        // Indexes compare only when both pictures use the first palette.
        const bool incremental = haveShown_ && samePalette && shownInFirstPalette_;
        PixelRect rect{0, 0, size_.width, size_.height};
        if (incremental) {
            rect = changedRect(picture.pixels.data(), shown_.data(), size_.width, size_.height);
            // Nothing changed: one transparent pixel carries the delay.
            if (rect.width == 0) rect = PixelRect{0, 0, 1, 1};
        }
        const bool transparent = incremental && transparentIndex_ >= 0;
        if (!writeImage(picture, rect, transparent, samePalette, durationTicks, error)) return false;
        if (!haveShown_) {
            shown_ = picture.pixels;
        } else {
            // Only the rectangle written changed what a viewer shows.
            const auto width = static_cast<std::size_t>(size_.width);
            for (int y = rect.y; y < rect.y + rect.height; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(rect.x);
                std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(at), rect.width,
                            shown_.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        haveShown_ = true;
        shownInFirstPalette_ = samePalette;
        return true;
    }

    // Longer than a GIF delay holds (over ten minutes): one transparent
    // pixel carries the rest.
    bool encodeLonger(const HeldPicture& picture, std::int64_t durationTicks, std::string& error) override {
        return writeImage(picture, PixelRect{0, 0, 1, 1}, true, true, durationTicks, error);
    }

    bool close(std::int64_t, std::string& error) override {
        while (!inFlight_.empty()) {
            if (!writeOldest(error)) return false;
        }
        int code = 0;
        GifFileType* gif = gif_;
        gif_ = nullptr;
        if (EGifCloseFile(gif, &code) != GIF_OK) return fail(code, error);
        return true;
    }

private:
    bool fail(int code, std::string& error) const {
        // The file's own reason (a full disk, a size limit) over giflib's guess.
        const char* reason = file_.writeErrno() != 0 ? std::strerror(file_.writeErrno()) : GifErrorString(code);
        error = file_.failure(reason != nullptr ? reason : "GIF encoding failed");
        return false;
    }

    bool start(const HeldPicture& picture, std::string& error) {
        started_ = true;
        palette_ = picture.palette;
        transparentIndex_ = palette_.size() < 256 ? static_cast<int>(palette_.size()) : -1;
        const auto map = colourMap(palette_);
        if (!map || EGifPutScreenDesc(gif_, size_.width, size_.height, 8, 0, map.get()) != GIF_OK) {
            return fail(gif_->Error, error);
        }
        // NETSCAPE2.0, loop count 0: play for ever.
        static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static const GifByteType loop[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(gif_, sizeof application, application) != GIF_OK ||
            EGifPutExtensionBlock(gif_, sizeof loop, loop) != GIF_OK || EGifPutExtensionTrailer(gif_) != GIF_OK) {
            return fail(gif_->Error, error);
        }
        return true;
    }

    bool writeImage(const HeldPicture& picture, const PixelRect& rect, bool transparent, bool samePalette,
                    std::int64_t delayCs, std::string& error) {
        GifImage image;
        image.screenWidth = size_.width;
        image.screenHeight = size_.height;
        image.global = palette_;
        // A palette other than the first one goes with its frame.
        if (!samePalette) image.local = picture.palette;
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = static_cast<int>(delayCs);
        control.TransparentColor = transparent ? transparentIndex_ : NO_TRANSPARENT_COLOR;
        EGifGCBToExtension(&control, image.control);
        image.rect = rect;
        image.pixels.resize(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
        const auto width = static_cast<std::size_t>(size_.width);
        for (int y = 0; y < rect.height; ++y) {
            const std::size_t at = static_cast<std::size_t>(rect.y + y) * width + static_cast<std::size_t>(rect.x);
            const std::uint8_t* now = picture.pixels.data() + at;
            const std::uint8_t* before = shown_.data() + at;
            // Locals throughout: a byte store could change a vector's own
            // size as far as the compiler knows, which keeps it from doing
            // many pixels at once.
            GifPixelType* line = image.pixels.data() + static_cast<std::ptrdiff_t>(y) * rect.width;
            const int count = rect.width;
            if (transparent) {
                const auto clear = static_cast<GifPixelType>(transparentIndex_);
                for (int x = 0; x < count; ++x) line[x] = now[x] == before[x] ? clear : now[x];
            } else {
                std::copy_n(now, count, line);
            }
        }
        // Images are encoded on threads, each on its own (a GIF image's
        // LZW data starts afresh), and written in their order; with one
        // thread each is written as it comes.
        inFlight_.push_back(pool_.run([image = std::move(image)] { return encodeImage(image); }));
        if (static_cast<int>(inFlight_.size()) >= threads_) return writeOldest(error);
        return true;
    }

    // The oldest image in flight, once encoded, into the file.
    bool writeOldest(std::string& error) {
        const EncodedImage image = inFlight_.front().get();
        inFlight_.pop_front();
        if (image.bytes.empty()) return fail(image.errorCode, error);
        if (!file_.write(image.bytes.data(), image.bytes.size())) return fail(0, error);
        return true;
    }

    OutputFile& file_;
    GifFileType* gif_ = nullptr;
    std::vector<std::uint32_t> palette_;  // the global colour map
    std::vector<std::uint8_t> shown_;     // the picture as a viewer shows it now
    const int threads_;
    std::deque<std::future<EncodedImage>> inFlight_;  // oldest first, at most threads_
    WorkPool pool_;
    int transparentIndex_ = -1;
    bool started_ = false;
    bool haveShown_ = false;
    bool shownInFirstPalette_ = false;
};

}  // namespace

std::unique_ptr<FrameEncoder> makeGifEncoder(const RecordSettings& settings, OutputFile& file, std::string& error) {
    auto encoder = std::make_unique<GifEncoder>(settings, file);
    if (!encoder->open(error)) return nullptr;
    return encoder;
}

}  // namespace host
