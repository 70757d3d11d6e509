#include "runtime/memory.h"

#include <cstring>

namespace rt {

void* TableStorage::allocate(std::size_t bytes) {
    constexpr std::size_t ALIGN = sizeof(std::max_align_t);
    const std::size_t rounded = (bytes + ALIGN - 1) / ALIGN * ALIGN;
    if (rounded > available()) return nullptr;
    if (arena_.empty()) arena_.resize((capacity_ + ALIGN - 1) / ALIGN);
    auto* block = reinterpret_cast<unsigned char*>(arena_.data()) + used_;
    used_ += rounded;
    std::memset(block, 0, bytes);
    return block;
}

}  // namespace rt
