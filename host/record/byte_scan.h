#pragma once
// Rows of palette indexes searched many bytes at a time (SSE2 where there
// is one, else eight bytes in a word): a recording looks through every
// pixel of every frame for what changed and for runs of one colour.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace byte_scan_detail {

// The first byte of a word that is not zero, in memory order.
inline std::size_t firstNonZeroByte(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(word)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(word)) / 8;
    }
}

inline std::uint64_t loadWord(const std::uint8_t* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

#if defined(__SSE2__)
inline __m128i load16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// One bit a byte: set where the two are equal.
inline std::uint32_t equalBits(__m128i a, __m128i b) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
}
#endif

}  // namespace byte_scan_detail

// Where `a` and `b` first differ among their first n bytes; n if nowhere.
inline std::size_t firstDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    using namespace byte_scan_detail;
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 32 <= n; i += 32) {
        const std::uint32_t equal =
            equalBits(load16(a + i), load16(b + i)) | equalBits(load16(a + i + 16), load16(b + i + 16)) << 16;
        if (equal != 0xFFFFFFFFu) return i + static_cast<std::size_t>(std::countr_zero(~equal));
    }
#endif
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t differ = loadWord(a + i) ^ loadWord(b + i);
        if (differ != 0) return i + firstNonZeroByte(differ);
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// One past where `a` and `b` last differ among their first n bytes; 0 if
// nowhere.
inline std::size_t lastDifferenceEnd(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    using namespace byte_scan_detail;
    std::size_t end = n;
#if defined(__SSE2__)
    for (; end >= 16; end -= 16) {
        const std::uint32_t differ = ~equalBits(load16(a + end - 16), load16(b + end - 16)) & 0xFFFFu;
        if (differ != 0) return end - 16 + static_cast<std::size_t>(std::bit_width(differ));
    }
#endif
    while (end > 0 && a[end - 1] == b[end - 1]) --end;
    return end;
}

// How many of the n bytes from `p` on are `value` in the bits of `mask`.
inline std::size_t runOf(const std::uint8_t* p, std::size_t n, std::uint8_t value, std::uint8_t mask) {
    using namespace byte_scan_detail;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi8(static_cast<char>(value));
    const __m128i keep = _mm_set1_epi8(static_cast<char>(mask));
    for (; i + 32 <= n; i += 32) {
        const std::uint32_t equal = equalBits(_mm_and_si128(load16(p + i), keep), want) |
                                    equalBits(_mm_and_si128(load16(p + i + 16), keep), want) << 16;
        if (equal != 0xFFFFFFFFu) return i + static_cast<std::size_t>(std::countr_zero(~equal));
    }
#endif
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t differ = (loadWord(p + i) ^ ONES * value) & ONES * mask;
        if (differ != 0) return i + firstNonZeroByte(differ);
    }
    while (i < n && (p[i] & mask) == value) ++i;
    return i;
}

}  // namespace host
