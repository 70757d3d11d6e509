#pragma once
// Palette pictures to yuv420p for H.264, BT.601 in limited range, with a
// whole-number scale (nearest neighbour) folded into the same pass.
//
// The rule, exact in integers: for a colour R, G, B (0..255)
//   Y  = 16  + (65481 R + 128553 G + 24966 B) / 255000
//   Cb = 128 + (-37797 R - 74203 G + 112000 B) / 255000
//   Cr = 128 + (112000 R - 93786 G - 18214 B) / 255000
// Each output pixel's Y is its colour's, rounded to the nearest (halves up);
// each 2 x 2 block's Cb and Cr are the mean of its four pixels' exact
// values, rounded the same way (a block past the right or bottom edge
// repeats the last column or row). Every palette entry's numerators are
// worked out once per palette, so a pixel costs a lookup.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace host {

class Yuv420Converter {
public:
    static constexpr std::int32_t DENOMINATOR = 255000;

    // The palette the next pictures use (0xFFRRGGBB, at most 256 entries).
    void setPalette(std::span<const std::uint32_t> palette) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t colour = i < palette.size() ? palette[i] : 0;
            const std::int32_t r = static_cast<std::int32_t>(colour >> 16 & 0xFF);
            const std::int32_t g = static_cast<std::int32_t>(colour >> 8 & 0xFF);
            const std::int32_t b = static_cast<std::int32_t>(colour & 0xFF);
            // Offsets folded in: every numerator is positive, so rounding
            // is one addition and a division.
            cb_[i] = 128 * DENOMINATOR - 37797 * r - 74203 * g + 112000 * b;
            cr_[i] = 128 * DENOMINATOR + 112000 * r - 93786 * g - 18214 * b;
            y_[i] = rounded(16 * DENOMINATOR + 65481 * r + 128553 * g + 24966 * b, 1);
            cbOwn_[i] = rounded(cb_[i], 1);
            crOwn_[i] = rounded(cr_[i], 1);
        }
    }

    // The part of `indexes` (width x height) from column x0 to x1 and row y0
    // to y1 (ends excluded; x0 and y0 even, x1 and y1 even or the edge),
    // `scale` times as wide and tall, into the three planes (Y, Cb, Cr) of
    // the whole scaled picture, each `strides` bytes a row.
    void convert(const std::uint8_t* indexes, int width, int height, int scale, int x0, int y0, int x1, int y1,
                 std::uint8_t* const planes[3], const int strides[3]) {
        for (int sy = y0; sy < y1; ++sy) {
            const std::uint8_t* from = indexes + static_cast<std::ptrdiff_t>(sy) * width;
            for (int k = 0; k < scale; ++k) {
                std::uint8_t* to = planes[0] + static_cast<std::ptrdiff_t>(sy * scale + k) * strides[0];
                if (k > 0) {
                    std::memcpy(to + static_cast<std::ptrdiff_t>(x0) * scale,
                                to - strides[0] + static_cast<std::ptrdiff_t>(x0) * scale,
                                static_cast<std::size_t>(x1 - x0) * scale);
                } else {
                    spread(from, x0, x1, y_, scale, to);
                }
            }
        }
        if (scale % 2 == 0) {
            // Every 2 x 2 block inside one picture pixel: the mean of four
            // equal values is the colour's own.
            const int half = scale / 2;
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* from = indexes + static_cast<std::ptrdiff_t>(sy) * width;
                for (int p = 1; p <= 2; ++p) {
                    for (int k = 0; k < half; ++k) {
                        std::uint8_t* to = planes[p] + static_cast<std::ptrdiff_t>(sy * half + k) * strides[p];
                        if (k > 0) {
                            std::memcpy(to + static_cast<std::ptrdiff_t>(x0) * half,
                                        to - strides[p] + static_cast<std::ptrdiff_t>(x0) * half,
                                        static_cast<std::size_t>(x1 - x0) * half);
                        } else {
                            spread(from, x0, x1, p == 1 ? cbOwn_ : crOwn_, half, to);
                        }
                    }
                }
            }
            return;
        }
        // An odd scale: a block can span two picture pixels each way.
        mapColumns(width, scale);
        const int outHeight = height * scale;
        const int cx0 = x0 * scale / 2, cx1 = (x1 * scale + 1) / 2;
        const int cy0 = y0 * scale / 2, cy1 = (y1 * scale + 1) / 2;
        int doneTop = -1, doneBottom = -1;
        for (int cy = cy0; cy < cy1; ++cy) {
            const int top = 2 * cy / scale;
            const int bottom = std::min(2 * cy + 1, outHeight - 1) / scale;
            std::uint8_t* cbRow = planes[1] + static_cast<std::ptrdiff_t>(cy) * strides[1];
            std::uint8_t* crRow = planes[2] + static_cast<std::ptrdiff_t>(cy) * strides[2];
            if (top == doneTop && bottom == doneBottom) {
                std::memcpy(cbRow + cx0, cbRow - strides[1] + cx0, static_cast<std::size_t>(cx1 - cx0));
                std::memcpy(crRow + cx0, crRow - strides[2] + cx0, static_cast<std::size_t>(cx1 - cx0));
                continue;
            }
            const std::uint8_t* upper = indexes + static_cast<std::ptrdiff_t>(top) * width;
            const std::uint8_t* lower = indexes + static_cast<std::ptrdiff_t>(bottom) * width;
            for (int cx = cx0; cx < cx1; ++cx) {
                const int l = left_[static_cast<std::size_t>(cx)];
                const int r = right_[static_cast<std::size_t>(cx)];
                const std::uint8_t a = upper[l], b = upper[r], c = lower[l], d = lower[r];
                cbRow[cx] = rounded(cb_[a] + cb_[b] + cb_[c] + cb_[d], 4);
                crRow[cx] = rounded(cr_[a] + cr_[b] + cr_[c] + cr_[d], 4);
            }
            doneTop = top, doneBottom = bottom;
        }
    }

private:
    static std::uint8_t rounded(std::int32_t numerator, int count) {
        const std::int32_t d = DENOMINATOR * count;
        return static_cast<std::uint8_t>(std::clamp((numerator + d / 2) / d, 0, 255));
    }

    // Each of from[x0..x1)'s values, `times` times over, from to[x0 * times].
    static void spread(const std::uint8_t* from, int x0, int x1, const std::uint8_t* table, int times,
                       std::uint8_t* to) {
        if (times == 1) {
            for (int x = x0; x < x1; ++x) to[x] = table[from[x]];
        } else if (times == 2) {
            for (std::ptrdiff_t x = x0; x < x1; ++x) to[2 * x] = to[2 * x + 1] = table[from[x]];
        } else {
            for (int x = x0; x < x1; ++x) {
                std::memset(to + static_cast<std::ptrdiff_t>(x) * times, table[from[x]],
                            static_cast<std::size_t>(times));
            }
        }
    }

    // The picture column of each block's left and right pixels.
    void mapColumns(int width, int scale) {
        const int outWidth = width * scale;
        const int chromaWidth = (outWidth + 1) / 2;
        if (left_.size() == static_cast<std::size_t>(chromaWidth) && mappedScale_ == scale) return;
        left_.resize(static_cast<std::size_t>(chromaWidth));
        right_.resize(static_cast<std::size_t>(chromaWidth));
        for (int cx = 0; cx < chromaWidth; ++cx) {
            left_[static_cast<std::size_t>(cx)] = 2 * cx / scale;
            right_[static_cast<std::size_t>(cx)] = std::min(2 * cx + 1, outWidth - 1) / scale;
        }
        mappedScale_ = scale;
    }

    std::uint8_t y_[256] = {};
    std::uint8_t cbOwn_[256] = {}, crOwn_[256] = {};
    std::int32_t cb_[256] = {}, cr_[256] = {};  // numerators over DENOMINATOR
    std::vector<int> left_, right_;             // mapColumns()
    int mappedScale_ = 0;
};

}  // namespace host
