#include "host/terminal/render/kitty_graphics.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "host/picture/picture.h"
#include "host/terminal/render/base64.h"
#include "host/terminal/render/escapes.h"

namespace host {

void KittyEncoder::forget() {
    whole_ = true;
    diff_.forget();
}

namespace {

// Measured at 727 crawlers (bench/terminal_bench.cpp): level 1 sends a
// quarter more than 4, level 6 hardly less at three times the time.
constexpr int KITTY_DEFLATE_LEVEL = 4;

void appendDelete(std::string& out, int id) {
    escape::appendKittyCommand(out, "a=d,d=I,q=2,i=" + std::to_string(id), {});
}

}  // namespace

std::string KittyEncoder::erase() {
    std::string out;
    if (shown_ >= 0) appendDelete(out, KITTY_IMAGE_IDS[shown_]);
    shown_ = -1;
    forget();
    return out;
}

void KittyEncoder::appendChunks(std::string& out, const std::string& control, std::span<const std::uint32_t> argb,
                                const PixelRect& rect) {
    rectPixels_.resize(static_cast<std::size_t>(rect.width) * rect.height);
    for (int y = 0; y < rect.height; ++y) {
        const auto row = argb.subspan(static_cast<std::size_t>(rect.y + y) * PICTURE_WIDTH + rect.x,
                                      static_cast<std::size_t>(rect.width));
        std::copy(row.begin(), row.end(), rectPixels_.begin() + static_cast<std::ptrdiff_t>(y) * rect.width);
    }
    rgb_.resize(rectPixels_.size() * 3);
    argbToRgb(rectPixels_, rgb_);
    uLongf packedSize = compressBound(static_cast<uLong>(rgb_.size()));
    packed_.resize(packedSize);
    if (compress2(packed_.data(), &packedSize, rgb_.data(), static_cast<uLong>(rgb_.size()), KITTY_DEFLATE_LEVEL) !=
        Z_OK) {
        return;
    }
    packed_.resize(packedSize);
    const std::string payload = base64Encode(packed_);
    if (payload.size() <= KITTY_CHUNK_BYTES) {
        escape::appendKittyCommand(out, control, payload);  // one chunk: m=0 is the default
        return;
    }
    for (std::size_t at = 0;; at += KITTY_CHUNK_BYTES) {
        const bool last = at + KITTY_CHUNK_BYTES >= payload.size();
        const std::string_view chunk = std::string_view(payload).substr(at, KITTY_CHUNK_BYTES);
        escape::appendKittyCommand(out, (at == 0 ? control + ',' : std::string()) + (last ? "m=0" : "m=1"), chunk);
        if (last) break;
    }
}

void KittyEncoder::appendWhole(std::string& out, std::span<const std::uint32_t> argb) {
    const int next = shown_ == 0 ? 1 : 0;
    escape::appendCursorPosition(out, area_.row, area_.column);
    appendChunks(out,
                 "a=T,f=24,o=z,q=2,C=1,s=" + std::to_string(PICTURE_WIDTH) + ",v=" + std::to_string(PICTURE_HEIGHT) +
                     ",i=" + std::to_string(KITTY_IMAGE_IDS[next]) + ",p=1,c=" + std::to_string(area_.columns) +
                     ",r=" + std::to_string(area_.rows),
                 argb, PixelRect{0, 0, PICTURE_WIDTH, PICTURE_HEIGHT});
    // Only now that the new image shows whole does the old one go.
    if (shown_ >= 0) appendDelete(out, KITTY_IMAGE_IDS[shown_]);
    shown_ = next;
}

std::string KittyEncoder::frame(std::span<const std::uint32_t> argb, const CellArea& area,
                                std::span<const std::uint8_t> rowsThatMayDiffer) {
    std::string out;
    if (argb.size() < static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT) return out;
    if (area.column != area_.column || area.row != area_.row || area.columns != area_.columns ||
        area.rows != area_.rows) {
        area_ = area;
        forget();
    }
    const std::vector<PixelRect>& changed = diff_.update(argb, rowsThatMayDiffer);
    if (changed.empty() && !whole_ && shown_ >= 0) return out;
    // Every change goes whole: kitty 0.26 garbles an image whose frames are
    // edited (a=f, shown or not) by the many or large pieces 727 crawlers
    // make, its disk cache of image data failing meanwhile.
    appendWhole(out, argb);
    whole_ = false;
    return out;
}

}  // namespace host
