#include "host/record/gif_encoder.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "host/record/changed_rect.h"
#include "host/record/gif_lzw.h"

namespace host {

namespace {

constexpr std::int64_t CS_NS = 10'000'000;
constexpr std::int64_t GIF_MAX_DELAY_CS = 65535;

void putBytes(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) out.push_back(byte);
}

void putWord(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The bits of a colour table for the palette and one entry more, for the
// transparent index: 1 to 8.
int colourBits(const std::vector<std::uint32_t>& palette) {
    const std::size_t entries = std::min<std::size_t>(palette.size() + 1, 256);
    int bits = 1;
    while ((std::size_t{1} << bits) < entries) ++bits;
    return bits;
}

// 2^bits RGB triples: the palette, then black.
void putColourTable(std::vector<std::uint8_t>& out, const std::vector<std::uint32_t>& palette, int bits) {
    const std::size_t entries = std::size_t{1} << bits;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint32_t colour = i < palette.size() ? palette[i] : 0;
        out.push_back(static_cast<std::uint8_t>(colour >> 16));
        out.push_back(static_cast<std::uint8_t>(colour >> 8));
        out.push_back(static_cast<std::uint8_t>(colour));
    }
}

class GifEncoder : public TimedEncoder {
public:
    GifEncoder(const RecordSettings& settings, OutputFile& file)
        : TimedEncoder(settings, FrameTimeline(CS_NS, GIF_MIN_DELAY_CS, GIF_MAX_DELAY_CS)), file_(file) {}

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
        static const std::uint8_t trailer = 0x3B;
        return write(&trailer, 1, error);
    }

private:
    bool write(const std::uint8_t* bytes, std::size_t size, std::string& error) {
        if (file_.write(bytes, size)) return true;
        // The file's own reason: a full disk, a size limit.
        error = file_.failure(file_.writeErrno() != 0 ? std::strerror(file_.writeErrno()) : "GIF encoding failed");
        return false;
    }

    // The header, the screen with the first palette as the file's colour
    // table, and the loop for ever (NETSCAPE2.0, count 0).
    bool start(const HeldPicture& picture, std::string& error) {
        started_ = true;
        palette_ = picture.palette;
        transparentIndex_ = palette_.size() < 256 ? static_cast<int>(palette_.size()) : -1;
        globalBits_ = colourBits(palette_);
        std::vector<std::uint8_t> head = {'G', 'I', 'F', '8', '9', 'a'};
        putWord(head, size_.width);
        putWord(head, size_.height);
        // A colour table, 8 bits a primary, not sorted; background 0, no
        // aspect ratio.
        putBytes(head, {static_cast<std::uint8_t>(0x80 | 0x70 | (globalBits_ - 1)), 0, 0});
        putColourTable(head, palette_, globalBits_);
        putBytes(head, {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
        return write(head.data(), head.size(), error);
    }

    // One image: its graphic control extension, its descriptor (with its
    // own palette when it is not the first one) and its LZW data.
    bool writeImage(const HeldPicture& picture, const PixelRect& rect, bool transparent, bool samePalette,
                    std::int64_t delayCs, std::string& error) {
        std::vector<std::uint8_t>& out = image_;
        out.clear();
        // Keep what is shown (disposal 1); the transparent index, or 255
        // when there is none, as giflib writes it.
        putBytes(out, {0x21, 0xF9, 4, static_cast<std::uint8_t>(1 << 2 | (transparent ? 1 : 0))});
        putWord(out, static_cast<int>(delayCs));
        out.push_back(static_cast<std::uint8_t>(transparent ? transparentIndex_ : 0xFF));
        out.push_back(0);
        out.push_back(0x2C);
        putWord(out, rect.x);
        putWord(out, rect.y);
        putWord(out, rect.width);
        putWord(out, rect.height);
        int bits = globalBits_;
        if (samePalette) {
            out.push_back(0);
        } else {
            bits = colourBits(picture.palette);
            out.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
            putColourTable(out, picture.palette, bits);
        }
        pixels_.resize(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
        const auto width = static_cast<std::size_t>(size_.width);
        for (int y = 0; y < rect.height; ++y) {
            const std::size_t at = static_cast<std::size_t>(rect.y + y) * width + static_cast<std::size_t>(rect.x);
            const std::uint8_t* now = picture.pixels.data() + at;
            const std::uint8_t* before = shown_.data() + at;
            // Locals throughout: a byte store could change a vector's own
            // size as far as the compiler knows, which keeps it from doing
            // many pixels at once.
            std::uint8_t* line = pixels_.data() + static_cast<std::ptrdiff_t>(y) * rect.width;
            const int count = rect.width;
            if (transparent) {
                const auto clear = static_cast<std::uint8_t>(transparentIndex_);
                for (int x = 0; x < count; ++x) line[x] = now[x] == before[x] ? clear : now[x];
            } else {
                std::copy_n(now, count, line);
            }
        }
        coder_.encode(pixels_, bits, out);
        return write(out.data(), out.size(), error);
    }

    OutputFile& file_;
    std::vector<std::uint32_t> palette_;  // the file's colour table
    std::vector<std::uint8_t> shown_;     // the picture as a viewer shows it now
    // Kept from image to image, as the coder's table is.
    std::vector<std::uint8_t> pixels_;  // the image's rectangle, row by row
    std::vector<std::uint8_t> image_;   // its bytes
    GifLzwCoder coder_;
    int globalBits_ = 1;
    int transparentIndex_ = -1;
    bool started_ = false;
    bool haveShown_ = false;
    bool shownInFirstPalette_ = false;
};

}  // namespace

// Nothing is written before the first frame: nothing fails here.
std::unique_ptr<FrameEncoder> makeGifEncoder(const RecordSettings& settings, OutputFile& file, std::string&) {
    return std::make_unique<GifEncoder>(settings, file);
}

}  // namespace host
