#pragma once
// std::bit_cast for the library that lacks it (emscripten's libc++): the
// same bits through memcpy, which compilers turn into a plain move.

#include <cstring>
#include <type_traits>

#if __has_include(<bit>)
#include <bit>
#endif

namespace compat {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>) To
    bitCastByCopy(const From& from)
noexcept {
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}

template <class To, class From>
To bitCast(const From& from) noexcept {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return bitCastByCopy<To>(from);
#endif
}

}  // namespace compat
