/*
 * Codes palette indexes as the LZW data of a GIF image: the code size, blocks of at most 255 bytes
 * and a closing zero. Strings live in a flat table indexed by prefix code and next pixel, where 0
 * means unknown. Runs of one colour skip that lookup: runs_ holds, for each colour, the codes of
 * its runs by length. Both are filled and emptied together, and put() must see nextCode_ before
 * the string that follows a code is added, since the code width depends on it.
 */
#include "host/record/gif_lzw.h"

#include <algorithm>

#include "host/record/byte_scan.h"

namespace host {

namespace {

// giflib clears the table when the next code would be this one, so its
// codes end at 4094.
constexpr std::uint32_t TABLE_FULL = 4095;
constexpr std::uint32_t CODES = 4096;

}  // namespace

void GifLzwCoder::start(int codeSize) {
    if (codeSize != codeSize_) {
        // The last image's strings go under its own code size; the table
        // only grows, so images that take turns with two sizes (a frame's
        // own palette) do not make it afresh each time.
        clearTable();
        codeSize_ = codeSize;
        symbols_ = 1u << codeSize;
        const std::size_t entries = static_cast<std::size_t>(CODES) << codeSize;
        // Slots are all 0 here, as clearTable has just emptied them, so a table that is large
        // enough can be reused under the new size.
        if (table_.size() < entries) table_.assign(entries, 0);
        runs_.assign(symbols_, {});
        for (std::uint32_t c = 0; c < symbols_; ++c) runs_[c].push_back(static_cast<std::uint16_t>(c));
        // Leaves the clearTable below no slots to empty.
        nextCode_ = symbols_ + 2;
    }
    clearTable();
    stream_.clear();
    pending_ = 0;
    pendingBits_ = 0;
}

void GifLzwCoder::clearTable() {
    // Empties only the slots in use, not the whole table, which has 1,048,576 at code size 8.
    for (std::uint32_t code = symbols_ + 2; code < nextCode_; ++code) table_[slots_[code]] = 0;
    // The first entry is the pixel itself, a code that outlives a clear.
    for (std::vector<std::uint16_t>& known : runs_) known.resize(1);
    nextCode_ = symbols_ + 2;
    bits_ = codeSize_ + 1;
    bitsLimit_ = 1u << bits_;
}

void GifLzwCoder::put(std::uint32_t code) {
    // Fewer than 32 bits are waiting and a code has at most 12, so 64 bits hold both.
    pending_ |= static_cast<std::uint64_t>(code) << pendingBits_;
    pendingBits_ += bits_;
    if (pendingBits_ >= 32) {
        for (int k = 0; k < 4; ++k) stream_.push_back(static_cast<std::uint8_t>(pending_ >> (8 * k)));
        pending_ >>= 32;
        pendingBits_ -= 32;
    }
    // As giflib: the width grows after the code that reached the limit.
    if (nextCode_ >= bitsLimit_) {
        // At code size 2 the third code after a clear is still 3 bits wide and the fourth has 4.
        ++bits_;
        bitsLimit_ <<= 1;
    }
}

void GifLzwCoder::add(std::uint32_t prefix, std::uint32_t pixel) {
    const std::uint32_t slot = prefix * symbols_ + pixel;
    table_[slot] = static_cast<std::uint16_t>(nextCode_);
    // Remembered so that clearTable can find the slot again.
    slots_[nextCode_] = slot;
    ++nextCode_;
}

void GifLzwCoder::encode(std::span<const std::uint8_t> pixels, int colourBits, std::vector<std::uint8_t>& out) {
    // GIF allows no code size below 2, even for two colours.
    start(std::clamp(colourBits, 2, 8));
    const std::uint32_t clear = symbols_;
    const auto mask = static_cast<std::uint8_t>(symbols_ - 1);
    put(clear);
    if (!pixels.empty()) {
        const std::uint8_t* px = pixels.data();
        const std::size_t n = pixels.size();
        std::uint32_t current = px[0] & mask;
        // While `current` is `length` pixels of `colour` alone.
        bool run = true;
        std::uint32_t colour = current;
        std::size_t length = 1;
        std::size_t i = 1;
        while (i < n) {
            if (run) {
                std::size_t more = runOf(px + i, n - i, static_cast<std::uint8_t>(colour), mask);
                if (more > 0) {
                    i += more;
                    // Each turn ends on the longest run known or on the
                    // pixels' end: one code a turn.
                    for (;;) {
                        std::vector<std::uint16_t>& known = runs_[colour];
                        // known[k - 1] is the code for k pixels of the colour. A new colour's run
                        // of 10 goes out as 1, 2 and 3 pixels, each turn adding a run one longer,
                        // and the last 4 stay in `current`.
                        if (length + more <= known.size()) {
                            length += more;
                            current = known[length - 1];
                            break;
                        }
                        // Takes off the pixels that complete the longest run, and one more that
                        // starts the next string.
                        more -= known.size() - length + 1;
                        // Copied, as the push_back below may move the vector's storage.
                        const std::uint32_t longest = known.back();
                        put(longest);
                        if (nextCode_ >= TABLE_FULL) {
                            // Written at the old width, so it must come before clearTable resets
                            // bits_.
                            put(clear);
                            clearTable();
                        } else {
                            // Before add(), which moves nextCode_ on.
                            known.push_back(static_cast<std::uint16_t>(nextCode_));
                            add(longest, colour);
                        }
                        current = colour;
                        length = 1;
                        if (more == 0) break;
                    }
                    continue;
                }
            }
            // After a run this pixel is of another colour, so a string added below is never one
            // colour alone and runs_ misses none.
            const std::uint32_t pixel = px[i++] & mask;
            const std::uint16_t found = table_[current * symbols_ + pixel];
            if (found != 0) {
                current = found;
                run = false;
                continue;
            }
            put(current);
            if (nextCode_ >= TABLE_FULL) {
                put(clear);
                clearTable();
            } else {
                add(current, pixel);
            }
            current = pixel;
            run = true;
            colour = pixel;
            length = 1;
        }
        // The last string matched has not been written yet.
        put(current);
    }
    put(clear + 1);
    while (pendingBits_ > 0) {
        // The last byte's unused high bits stay 0.
        stream_.push_back(static_cast<std::uint8_t>(pending_));
        pending_ >>= 8;
        pendingBits_ -= 8;
    }
    out.reserve(out.size() + 2 + stream_.size() + stream_.size() / 255 + 1);
    out.push_back(static_cast<std::uint8_t>(codeSize_));
    // 600 bytes become blocks of 255, 255 and 90.
    for (std::size_t at = 0; at < stream_.size(); at += 255) {
        const std::size_t count = std::min<std::size_t>(255, stream_.size() - at);
        out.push_back(static_cast<std::uint8_t>(count));
        out.insert(out.end(), stream_.begin() + static_cast<std::ptrdiff_t>(at),
                   stream_.begin() + static_cast<std::ptrdiff_t>(at + count));
    }
    out.push_back(0);
}

}  // namespace host
