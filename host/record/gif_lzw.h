#pragma once
// A GIF image's LZW data, byte for byte as giflib writes it (its code size
// growth, its clear code when the table fills, its 255-byte sub-blocks),
// taking one step per code within a run of one colour rather than one per
// pixel: a recording's changed rectangles are mostly long runs of the
// transparent index.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace host {

class GifLzwCoder {
public:
    // Appends the image data to `out`: the minimum code size (colourBits,
    // at least 2), the sub-blocks and the empty one that ends them. Each
    // pixel counts only its low bits, as giflib masks it.
    void encode(std::span<const std::uint8_t> pixels, int colourBits, std::vector<std::uint8_t>& out);

private:
    void start(int codeSize);
    // Back to the single-pixel strings, as after a clear code.
    void clearTable();
    void put(std::uint32_t code);
    // A new string: `prefix` followed by `pixel`.
    void add(std::uint32_t prefix, std::uint32_t pixel);

    int codeSize_ = 0;
    std::uint32_t symbols_ = 0;  // 1 << codeSize_: the clear code
    std::uint32_t nextCode_ = 0;
    int bits_ = 0;                 // of the codes written now
    std::uint32_t bitsLimit_ = 0;  // 1 << bits_
    // Each string's code by its prefix's code and its last pixel (0: none
    // yet); where each code went, to empty the table again.
    std::vector<std::uint16_t> table_;
    std::uint32_t slots_[4096] = {};
    // For each colour, the codes of its runs: runs_[c][k - 1] is the string
    // of k pixels of c. Such strings are made only one pixel longer than
    // the longest one known, so the known ones are always 1..K.
    std::vector<std::vector<std::uint16_t>> runs_;
    std::uint64_t pending_ = 0;  // bits not yet in whole bytes
    int pendingBits_ = 0;
    std::vector<std::uint8_t> stream_;  // the codes' bytes before blocking
};

}  // namespace host
