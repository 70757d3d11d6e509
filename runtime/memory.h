#pragma once
// Table storage: the MS-DOS memory the start-up takes for the program's
// tables. Each table is one zero-filled block carved from it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rt {

class TableStorage {
public:
    void reset(std::size_t capacityBytes) {
        capacity_ = capacityBytes;
        used_ = 0;
        arena_.clear();
        arena_.shrink_to_fit();
    }
    std::size_t capacity() const { return capacity_; }
    std::size_t available() const { return capacity_ - used_; }

    // A zero-filled block, or nullptr when the storage cannot hold it.
    void* allocate(std::size_t bytes);

private:
    std::vector<std::max_align_t> arena_;  // backing store, made on first use
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

}  // namespace rt
