/*
 * Keeps a scaled copy of the picture up to date in the caller's pixels. Placing it sets the
 * layout, prepares the scaler's maps and forgets the last picture; an update then asks the diff
 * for the changed source rectangles and scales those that still show in the output. Call fit or
 * resize first: until then the maps are empty and nothing is drawn.
 */
#include "host/picture/scaled_picture.h"

namespace host {

void ScaledPicture::fit(int outputWidth, int outputHeight, Aspect aspect, Scaling scaling) {
    outputWidth_ = outputWidth;
    outputHeight_ = outputHeight;
    layout_ = fitPictureInPixels(outputWidth, outputHeight, aspect, scaling);
    scaler_.resize(layout_.width, layout_.height, scaling == Scaling::Sharp);
    diff_.forget();
}

void ScaledPicture::resize(int width, int height) {
    outputWidth_ = width;
    outputHeight_ = height;
    layout_ = PictureLayout{0, 0, width, height};
    // Leaves smooth at its default of false, so blending chosen by an earlier fit with
    // Scaling::Sharp ends here.
    scaler_.resize(width, height);
    diff_.forget();
}

std::vector<PixelRect> ScaledPicture::bars() const {
    const int right = layout_.x + layout_.width;
    const int bottom = layout_.y + layout_.height;
    // Top and bottom bars take the full output width, the side bars only the picture's height, so
    // no corner is covered twice.
    const PixelRect all[4] = {
        {0, 0, outputWidth_, layout_.y},
        {0, bottom, outputWidth_, outputHeight_ - bottom},
        {0, layout_.y, layout_.x, layout_.height},
        {right, layout_.y, outputWidth_ - right, layout_.height},
    };
    std::vector<PixelRect> bars;
    for (const PixelRect& bar : all) {
        if (bar.width > 0 && bar.height > 0) bars.push_back(bar);
    }
    return bars;
}

const std::vector<PixelRect>& ScaledPicture::update(std::span<const std::uint32_t> picture,
                                                    std::span<const std::uint8_t> rowsThatMayDiffer, std::uint8_t* out,
                                                    int pitchBytes) {
    const std::vector<PixelRect>& changed = diff_.update(picture, rowsThatMayDiffer);
    changed_ = !changed.empty();
    drawn_.clear();
    for (const PixelRect& source : changed) {
        const PixelRect area = scaler_.outputArea(source);
        if (area.width <= 0 || area.height <= 0) continue;
        scaler_.scale(picture, out, pitchBytes, source);
        drawn_.push_back(area);
    }
    return drawn_;
}

}  // namespace host
