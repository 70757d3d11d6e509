/*
 * Keeps a composed picture with a copy of the VRAM it came from, and composes again just the rows
 * whose bytes differ. The first update, or a change of palette, text generation or displayed page,
 * goes through composeAll, which redraws everything and saves the state later updates compare
 * with. Both paths set rowsComposed_ to match what they redrew.
 */
#include "host/picture/live_picture.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// The two overloads let the template reach the ARGB or the index composer by its pixel type.
void composeRows(const machine::Machine& m, std::span<std::uint32_t> pixels, int first, int end) {
    composePictureRows(m, pixels, first, end);
}

void composeRows(const machine::Machine& m, std::span<std::uint8_t> pixels, int first, int end) {
    composeIndexRows(m, pixels, first, end);
}

}  // namespace

template <typename Pixel>
BasicLivePicture<Pixel>::BasicLivePicture()
    : pixels_(static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT),
      page_(static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT),
      rowsComposed_(PICTURE_HEIGHT) {}

template <typename Pixel>
void BasicLivePicture<Pixel>::composeAll(const machine::Machine& m) {
    composeRows(m, std::span<Pixel>(pixels_), 0, PICTURE_HEIGHT);
    std::fill(rowsComposed_.begin(), rowsComposed_.end(), std::uint8_t{1});
    const auto& page = m.graphics.page(m.graphics.displayedPage());
    std::copy_n(page.begin(), page_.size(), page_.begin());
    colours_ = shownPalette(m.graphics);
    textGeneration_ = m.textScreen.textGeneration();
    displayedPage_ = m.graphics.displayedPage();
    known_ = true;
}

template <typename Pixel>
void BasicLivePicture<Pixel>::update(const machine::Machine& m) {
    // Anything but the VRAM may change every pixel.
    if (!known_ || m.textScreen.textGeneration() != textGeneration_ || m.graphics.displayedPage() != displayedPage_ ||
        shownPalette(m.graphics) != colours_) {
        composeAll(m);
        return;
    }
    // The flags describe this update alone, so unchanged VRAM leaves them all 0.
    std::fill(rowsComposed_.begin(), rowsComposed_.end(), std::uint8_t{0});
    const std::uint8_t* page = m.graphics.page(displayedPage_).data();
    auto rowDiffers = [&](int y) {
        const std::size_t at = static_cast<std::size_t>(y) * PICTURE_WIDTH;
        return std::memcmp(page + at, page_.data() + at, PICTURE_WIDTH) != 0;
    };
    for (int y = 0; y < PICTURE_HEIGHT;) {
        if (!rowDiffers(y)) {
            ++y;
            continue;
        }
        // Neighbouring changed rows go in one call: if rows 10, 11 and 12 differ, first is 10 and
        // y stops at 13.
        const int first = y;
        while (y < PICTURE_HEIGHT && rowDiffers(y)) ++y;
        composeRows(m, std::span<Pixel>(pixels_), first, y);
        std::fill(rowsComposed_.begin() + first, rowsComposed_.begin() + y, std::uint8_t{1});
        const std::size_t begin = static_cast<std::size_t>(first) * PICTURE_WIDTH;
        // The saved copy has to follow the picture, or these rows would differ again at the next
        // update.
        std::memcpy(page_.data() + begin, page + begin, static_cast<std::size_t>(y - first) * PICTURE_WIDTH);
    }
}

// The header declares these two extern, so their code has to be made here.
template class BasicLivePicture<std::uint32_t>;
template class BasicLivePicture<std::uint8_t>;

}  // namespace host
