#pragma once
// Which blocks of a picture of palette indexes differ from the picture seen
// before it: the video encoders convert only those (the rest of their frame
// buffer holds the last picture still) and tell VP9 to skip the others.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace host {

class ChangedBlocks {
public:
    // Pictures of width x height in blocks of blockWidth x blockHeight (the
    // last ones cut at the edges). The first picture after it changes all.
    void resize(int width, int height, int blockWidth, int blockHeight) {
        width_ = width, height_ = height, blockWidth_ = blockWidth, blockHeight_ = blockHeight;
        columns_ = (width + blockWidth - 1) / blockWidth;
        rows_ = (height + blockHeight - 1) / blockHeight;
        flags_.assign(static_cast<std::size_t>(columns_) * rows_, 1);
        seen_.assign(static_cast<std::size_t>(width) * height, 0);
        seenAny_ = false;
    }

    // Flags the blocks in which `pixels` differ from the last picture (all
    // of them with `all`), and takes `pixels` as the last picture.
    void update(const std::uint8_t* pixels, bool all) {
        all = all || !seenAny_;
        seenAny_ = true;
        std::fill(flags_.begin(), flags_.end(), all ? 1 : 0);
        for (int y = 0; y < height_; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * width_;
            unsigned char* const flags = flags_.data() + static_cast<std::size_t>(y / blockHeight_) * columns_;
            if (!all && std::memcmp(pixels + row, seen_.data() + row, width_) == 0) continue;
            for (int x = 0, column = 0; x < width_; x += blockWidth_, ++column) {
                const int n = std::min(blockWidth_, width_ - x);
                if (all || std::memcmp(pixels + row + x, seen_.data() + row + x, n) != 0) {
                    flags[column] = 1;
                    std::memcpy(seen_.data() + row + x, pixels + row + x, n);
                }
            }
        }
    }

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int blockWidth() const { return blockWidth_; }
    int blockHeight() const { return blockHeight_; }
    bool changed(int column, int row) const { return flags_[static_cast<std::size_t>(row) * columns_ + column] != 0; }
    // 1 for a changed block, 0 for the rest, row by row.
    unsigned char* flags() { return flags_.data(); }

private:
    int width_ = 0, height_ = 0, blockWidth_ = 1, blockHeight_ = 1, columns_ = 0, rows_ = 0;
    std::vector<unsigned char> flags_;
    std::vector<std::uint8_t> seen_;  // the last picture
    bool seenAny_ = false;
};

}  // namespace host
