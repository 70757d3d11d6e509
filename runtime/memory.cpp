#include "runtime/memory.h"

#include <cstdint>
#include <cstring>

namespace rt {

namespace {

// MS-DOS hands memory out in 16-byte paragraphs, and each table starts on
// one: a table takes its size rounded up to whole paragraphs, no more, so a
// machine with exactly enough paragraphs for the tables holds them.
constexpr std::size_t PARAGRAPH_BYTES = 16;
// The store starts aligned for any type and every block a whole number of
// paragraphs into it, so each block suits the elements a table holds.
static_assert(PARAGRAPH_BYTES % alignof(float) == 0 && PARAGRAPH_BYTES % alignof(std::int32_t) == 0);

}  // namespace

void* TableStorage::allocate(std::size_t bytes) {
    const std::size_t rounded = (bytes + PARAGRAPH_BYTES - 1) / PARAGRAPH_BYTES * PARAGRAPH_BYTES;
    if (rounded > available()) return nullptr;
    if (arena_.empty()) arena_.resize((capacity_ + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    auto* block = reinterpret_cast<unsigned char*>(arena_.data()) + used_;
    used_ += rounded;
    std::memset(block, 0, bytes);
    return block;
}

}  // namespace rt
