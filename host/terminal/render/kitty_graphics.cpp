#include "host/terminal/render/kitty_graphics.h"

#include <vector>

#include <zlib.h>

#include "host/picture/picture.h"

namespace host {

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        out += ALPHABET[v >> 18 & 63];
        out += ALPHABET[v >> 12 & 63];
        out += ALPHABET[v >> 6 & 63];
        out += ALPHABET[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        out += ALPHABET[v >> 18 & 63];
        out += ALPHABET[v >> 12 & 63];
        out += rest == 2 ? ALPHABET[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string encodeKittyFrame(std::span<const std::uint32_t> argb, const CellArea& area) {
    constexpr std::size_t PIXELS = static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT;
    std::vector<std::uint8_t> rgb(PIXELS * 3);
    argbToRgb(argb, rgb);
    uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<std::uint8_t> packed(packedSize);
    // Level 1: the picture is mostly black, and speed matters more than bytes.
    if (compress2(packed.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()), 1) != Z_OK) return {};
    packed.resize(packedSize);
    const std::string payload = base64Encode(packed);

    std::string out;
    out.reserve(payload.size() + payload.size() / KITTY_CHUNK_BYTES * 16 + 128);
    out += "\x1b[" + std::to_string(area.row + 1) + ';' + std::to_string(area.column + 1) + 'H';
    for (std::size_t at = 0; at < payload.size() || at == 0; at += KITTY_CHUNK_BYTES) {
        const bool last = at + KITTY_CHUNK_BYTES >= payload.size();
        out += "\x1b_G";
        if (at == 0) {
            out += "a=T,f=24,o=z,q=2,C=1,s=" + std::to_string(PICTURE_WIDTH) + ",v=" + std::to_string(PICTURE_HEIGHT) +
                   ",i=" + std::to_string(KITTY_IMAGE_ID) + ",p=1,c=" + std::to_string(area.columns) +
                   ",r=" + std::to_string(area.rows) + ',';
        }
        out += last ? "m=0;" : "m=1;";
        out.append(payload, at, KITTY_CHUNK_BYTES);
        out += "\x1b\\";
        if (last) break;
    }
    return out;
}

std::string kittyDeleteImage() { return "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(KITTY_IMAGE_ID) + "\x1b\\"; }

}  // namespace host
