#pragma once
// UTF-8 as it comes in (the terminal's bytes, the window's and the web
// page's key text), decoded strictly: overlong forms, surrogates and values
// past U+10FFFF are malformed, as a stray continuation byte is.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace host {

struct Utf8Character {
    enum class Status { Whole, Incomplete, Malformed };
    Status status = Status::Malformed;
    char32_t code = 0;       // Whole: the character
    std::size_t length = 0;  // Whole: its bytes; Malformed: the bytes to drop
};

// The character `bytes` (not empty) begin with. Incomplete: they end before
// it does. Malformed: a byte no character begins with (length 1), a
// sequence broken by a byte that does not continue it (the bytes before
// that byte), or a sequence of a bad value (all of it).
Utf8Character decodeUtf8(std::span<const std::uint8_t> bytes);
Utf8Character decodeUtf8(std::string_view text);

}  // namespace host
