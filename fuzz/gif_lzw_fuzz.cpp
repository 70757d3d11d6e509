// Arbitrary images through the GIF encoder's LZW coder and through giflib:
// the same bytes every time. The first byte picks the colour table's bits
// and whether the rest are pixels as they are or (colour, length) pairs,
// runs long enough to outlast the coder's table; the next two the width.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/record/gif_lzw.h"
#include "support/giflib_reference.h"

namespace {

// Large enough for runs that fill the table, small enough to stay quick.
constexpr std::size_t MAX_PIXELS = std::size_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int colourBits = 1 + (data[0] & 7);
    const bool runs = (data[0] & 8) != 0;
    const int width = 1 + ((data[1] | data[2] << 8) & 0x3FF);
    std::vector<std::uint8_t> pixels;
    if (runs) {
        for (std::size_t i = 3; i + 1 < size && pixels.size() < MAX_PIXELS; i += 2) {
            const std::size_t length = 1 + static_cast<std::size_t>(data[i + 1]) * data[i + 1] * 16;
            pixels.insert(pixels.end(), std::min(length, MAX_PIXELS - pixels.size()), data[i]);
        }
    } else {
        pixels.assign(data + 3, data + size);
    }
    const int height = static_cast<int>(pixels.size() / static_cast<std::size_t>(width));
    if (height == 0) return 0;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));

    const std::vector<std::uint8_t> expected = testing_support::giflibImageData(pixels, width, height, colourBits);
    if (expected.empty()) std::abort();
    static host::GifLzwCoder coder;  // one for every input, as a recording keeps its own
    std::vector<std::uint8_t> written;
    coder.encode(pixels, colourBits, written);
    if (written != expected) std::abort();
    return 0;
}
