#pragma once
// std::source_location where the standard library has it; otherwise one
// made from the compiler's location builtins. Emscripten's libc++ has no
// <source_location>, and clang 14 cannot compile libstdc++'s (it lacks
// __builtin_source_location). Used as a default argument, the builtins take
// the outermost call site, which is what the run time's error reports need.

#include <cstdint>

#if __has_include(<source_location>)
#include <source_location>
#endif

namespace compat {

struct SourceLocationFallback {
    static constexpr SourceLocationFallback current(const char* file = __builtin_FILE(),
                                                    const char* function = __builtin_FUNCTION(),
                                                    std::uint_least32_t line = __builtin_LINE(),
#if __has_builtin(__builtin_COLUMN)
                                                    std::uint_least32_t column = __builtin_COLUMN()
#else
                                                    std::uint_least32_t column = 0
#endif
                                                        ) noexcept {
        SourceLocationFallback where;
        where.file_ = file;
        where.function_ = function;
        where.line_ = line;
        where.column_ = column;
        return where;
    }
    constexpr SourceLocationFallback() noexcept = default;
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return column_; }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }

private:
    const char* file_ = "";
    const char* function_ = "";
    std::uint_least32_t line_ = 0;
    std::uint_least32_t column_ = 0;
};

}  // namespace compat

#if !defined(__cpp_lib_source_location)
namespace std {
using source_location = compat::SourceLocationFallback;
}  // namespace std
#endif
