#include "host/terminal/render/sixel_graphics.h"

#ifdef CRAWLERS_HAVE_SIXEL
#include <sixel.h>
#endif

#include "host/picture/picture.h"

namespace host {

IndexedPicture indexPicture(std::span<const std::uint32_t> argb, std::span<const std::uint32_t> preferred) {
    IndexedPicture out;
    out.palette.assign(preferred.begin(), preferred.end());
    if (out.palette.size() > 256) out.palette.resize(256);
    for (auto& c : out.palette) c |= 0xFF000000u;
    out.pixels.resize(argb.size());
    std::uint32_t lastColour = 0;
    std::uint8_t lastIndex = 0;
    bool haveLast = false;
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const std::uint32_t c = argb[i] | 0xFF000000u;
        if (!haveLast || c != lastColour) {
            std::size_t k = 0;
            while (k < out.palette.size() && out.palette[k] != c) ++k;
            if (k == out.palette.size()) {
                if (k < 256) {
                    out.palette.push_back(c);
                } else {
                    k = 0;  // a 257th colour cannot be shown; never happens with this machine
                }
            }
            lastColour = c;
            lastIndex = static_cast<std::uint8_t>(k);
            haveLast = true;
        }
        out.pixels[i] = lastIndex;
    }
    if (out.palette.empty()) out.palette.push_back(0xFF000000u);
    return out;
}

#ifdef CRAWLERS_HAVE_SIXEL

namespace {

int appendOutput(char* data, int size, void* priv) {
    static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
    return size;
}

struct SixelOutput {
    sixel_output_t* output = nullptr;
    ~SixelOutput() {
        if (output) sixel_output_unref(output);
    }
};

struct SixelDither {
    sixel_dither_t* dither = nullptr;
    ~SixelDither() {
        if (dither) sixel_dither_unref(dither);
    }
};

}  // namespace

bool sixelAvailable() { return true; }

std::string encodeSixelFrame(const IndexedPicture& picture, int width, int height, int row, int column) {
    std::string body;
    SixelOutput output;
    SixelDither dither;
    const int colours = static_cast<int>(picture.palette.size());
    if (SIXEL_FAILED(sixel_output_new(&output.output, appendOutput, &body, nullptr))) return {};
    if (SIXEL_FAILED(sixel_dither_new(&dither.dither, colours, nullptr))) return {};
    std::vector<unsigned char> rgb(static_cast<std::size_t>(colours) * 3);
    argbToRgb(picture.palette, rgb);
    sixel_dither_set_palette(dither.dither, rgb.data());
    sixel_dither_set_pixelformat(dither.dither, SIXEL_PIXELFORMAT_PAL8);
    sixel_output_set_encode_policy(output.output, SIXEL_ENCODEPOLICY_FAST);
    // The encoder takes a mutable buffer but does not change indexed input.
    std::vector<unsigned char> pixels(picture.pixels.begin(), picture.pixels.end());
    if (SIXEL_FAILED(sixel_encode(pixels.data(), width, height, 8, dither.dither, output.output))) return {};
    return "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H' + body;
}

#else

bool sixelAvailable() { return false; }
std::string encodeSixelFrame(const IndexedPicture&, int, int, int, int) { return {}; }

#endif

}  // namespace host
