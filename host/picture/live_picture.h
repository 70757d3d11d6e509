#pragma once
// The picture kept up to date with the machine: between frames a few
// circles change, so only the rows whose VRAM changed are composed again.

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <vector>

#include "host/picture/picture.h"
#include "machine/machine.h"

namespace host {

// `Pixel`: std::uint32_t for ARGB as composePicture gives it, std::uint8_t
// for indexes into pictureColours() as composeIndexRows gives them.
template <typename Pixel>
class BasicLivePicture {
public:
    BasicLivePicture();
    // Brings the picture up to date with the machine's displayed page,
    // palette and text layer.
    void update(const machine::Machine& m);
    // 640 x 400 pixels.
    std::span<const Pixel> pixels() const { return pixels_; }
    // The ARGB picture's pixels (a member template, so that the index
    // picture's explicit instantiation does not make it).
    template <typename P = Pixel>
    requires std::same_as<P, std::uint32_t> std::span<const std::uint32_t> argb()
    const { return pixels_; }
    // One flag a row: whether the last update composed it again.
    std::span<const std::uint8_t> rowsComposed() const { return rowsComposed_; }

private:
    void composeAll(const machine::Machine& m);

    std::vector<Pixel> pixels_;
    std::vector<std::uint8_t> page_;  // the VRAM the picture was composed from
    std::vector<std::uint8_t> rowsComposed_;
    std::array<std::uint32_t, 16> colours_{};
    std::uint64_t textGeneration_ = 0;
    int displayedPage_ = 0;
    bool known_ = false;
};

using LivePicture = BasicLivePicture<std::uint32_t>;
using LiveIndexPicture = BasicLivePicture<std::uint8_t>;

extern template class BasicLivePicture<std::uint32_t>;
extern template class BasicLivePicture<std::uint8_t>;

}  // namespace host
