#include "host/io/quoted.h"

namespace host {

std::string quoteForMessage(std::string_view text) {
    std::string out = "'";
    if (text.size() <= QUOTED_MAX_BYTES) {
        out.append(text);
        out += '\'';
        return out;
    }
    std::size_t cut = QUOTED_MAX_BYTES;
    // Not inside a UTF-8 sequence: back to the byte that starts it.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    out.append(text.data(), cut);
    out += "...' (";
    out += std::to_string(text.size());
    out += " bytes)";
    return out;
}

}  // namespace host
