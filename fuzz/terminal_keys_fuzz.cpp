// Arbitrary terminal input: the key decoder never crashes, never holds an
// unbounded tail, and reads the same keys however the bytes are split
// across reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "host/terminal/terminal_keys.h"

namespace {

bool samePresses(const std::vector<machine::KeyPress>& a, const std::vector<machine::KeyPress>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].scan != b[i].scan || a[i].shift != b[i].shift || a[i].ctrl != b[i].ctrl || a[i].grph != b[i].grph)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t cut = data[0] % size;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);

    host::TerminalKeyDecoder whole;
    std::vector<machine::KeyPress> wholeKeys;
    whole.feed(bytes, wholeKeys);
    whole.flush(wholeKeys);

    host::TerminalKeyDecoder split;
    std::vector<machine::KeyPress> splitKeys;
    const std::size_t first = cut < bytes.size() ? cut : bytes.size();
    split.feed(bytes.first(first), splitKeys);
    split.feed(bytes.subspan(first), splitKeys);
    split.flush(splitKeys);

    if (!samePresses(wholeKeys, splitKeys)) std::abort();
    if (wholeKeys.size() > bytes.size()) std::abort();  // no byte makes two keys
    if (whole.pending() || split.pending()) std::abort();
    return 0;
}
