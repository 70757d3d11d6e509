#pragma once
// The picture as a window, the web page or a sixel image shows it: scaled,
// nearest neighbour, to its place in the output (letterboxed, in the
// monitor's shape), and after the first time drawn again only where it
// changed. The caller owns the pixels it is drawn into.

#include <cstdint>
#include <span>
#include <vector>

#include "host/picture/aspect.h"
#include "host/picture/picture_diff.h"
#include "host/picture/picture_scaler.h"

namespace host {

class ScaledPicture {
public:
    // The picture letterboxed in an output of outputWidth x outputHeight
    // pixels, as fitPictureInPixels places it, scaled as `scaling` says.
    // The next update is whole.
    void fit(int outputWidth, int outputHeight, Aspect aspect, Scaling scaling = Scaling::Nearest);
    // The picture at width x height, the whole output, for a caller that
    // places it itself. The next update is whole.
    void resize(int width, int height);
    // The next update is whole.
    void forget() { diff_.forget(); }

    // Where the picture goes in the output.
    const PictureLayout& layout() const { return layout_; }
    // The parts of the output the picture leaves to the letterbox, none of
    // them empty.
    std::vector<PixelRect> bars() const;

    // Draws the parts of `picture` (640 x 400 ARGB) that changed since the
    // last update, all of it after fit, resize or forget, into `out`: the
    // scaled picture's top-left pixel, 0xAARRGGBB words, rows `pitchBytes`
    // apart. `rowsThatMayDiffer` as PictureDiff::update takes it. Gives the
    // areas drawn, in the scaled picture's pixels.
    const std::vector<PixelRect>& update(std::span<const std::uint32_t> picture,
                                         std::span<const std::uint8_t> rowsThatMayDiffer, std::uint8_t* out,
                                         int pitchBytes);
    // The last update found a change, even one this size shows nothing of.
    bool changed() const { return changed_; }

private:
    PictureLayout layout_;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    PictureDiff diff_;
    PictureScaler scaler_;
    std::vector<PixelRect> drawn_;
    bool changed_ = false;
};

}  // namespace host
