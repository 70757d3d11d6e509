#pragma once
// Frames for terminals that speak the kitty graphics protocol: the picture
// as 24-bit RGB, deflated, in base64 chunks, sent when it changed. Each
// goes under the other of two image ids, placed before the old image is
// deleted, so the terminal never shows a half-received one. (Not inside a
// synchronised update: kitty 0.26 misreads graphics commands held back in
// one, "Unrecognized APC code".)

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/picture/picture_diff.h"
#include "host/terminal/render/terminal_layout.h"

namespace host {

// Whole pictures take turns between the two ids.
inline constexpr int KITTY_IMAGE_IDS[2] = {98, 99};
inline constexpr std::size_t KITTY_CHUNK_BYTES = 4096;  // base64 per escape, the protocol's limit

class KittyEncoder {
public:
    // What brings the terminal's image to `argb` (640 x 400) placed over
    // `area`, cursor left alone; empty when nothing changed.
    // `rowsThatMayDiffer` as PictureDiff::update takes it.
    std::string frame(std::span<const std::uint32_t> argb, const CellArea& area,
                      std::span<const std::uint8_t> rowsThatMayDiffer = {});
    // The next frame is sent whole (the screen was cleared, or may show
    // anything).
    void forget();
    // Deletes the image shown, with its data; none is shown afterwards.
    std::string erase();
    // The id of the image shown, 0 for none.
    int imageId() const { return shown_ < 0 ? 0 : KITTY_IMAGE_IDS[shown_]; }

private:
    void appendWhole(std::string& out, std::span<const std::uint32_t> argb);
    // The pixels of `rect` deflated and in base64 chunks, the first chunk's
    // control data `control`.
    void appendChunks(std::string& out, const std::string& control, std::span<const std::uint32_t> argb,
                      const PixelRect& rect);

    PictureDiff diff_;
    CellArea area_;
    int shown_ = -1;  // index into KITTY_IMAGE_IDS
    bool whole_ = true;
    std::vector<std::uint32_t> rectPixels_;
    std::vector<std::uint8_t> rgb_;
    std::vector<std::uint8_t> packed_;
};

}  // namespace host
