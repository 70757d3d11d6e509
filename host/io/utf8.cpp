/*
 * Decodes one character from the front of a buffer: the lead byte fixes the length and the top
 * bits, then each continuation byte adds six more. The text overload only views its characters as
 * bytes.
 */
#include "host/io/utf8.h"

namespace host {

Utf8Character decodeUtf8(std::span<const std::uint8_t> bytes) {
    using Status = Utf8Character::Status;
    const std::uint8_t lead = bytes[0];
    if (lead < 0x80) return {Status::Whole, lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
    else return {Status::Malformed, 0, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return {Status::Incomplete, 0, 0};
        // E3 81 41 gives length 2, so 41 is still there to be read next.
        if ((bytes[i] & 0xC0) != 0x80) return {Status::Malformed, 0, i};
        code = code << 6 | (bytes[i] & 0x3F);
    }
    // Indexed by length: E0 80 80 gives 0, below 0x800.
    static constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < SMALLEST[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return {Status::Malformed, 0, length};
    }
    return {Status::Whole, code, length};
}

Utf8Character decodeUtf8(std::string_view text) {
    return decodeUtf8(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace host
