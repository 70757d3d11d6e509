#include "host/io/quoted.h"

#include <cstdio>

namespace host {

namespace {

void appendShown(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
}

// `text` whole within `limit` bytes, else its start and how long it was.
std::string shown(std::string_view text, std::size_t limit, std::string_view quote) {
    std::string out(quote);
    if (text.size() <= limit) {
        appendShown(out, text);
        out += quote;
        return out;
    }
    std::size_t cut = limit;
    // Not inside a UTF-8 sequence: back to the byte that starts it.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    appendShown(out, text.substr(0, cut));
    out += "...";
    out += quote;
    out += " (";
    out += std::to_string(text.size());
    out += " bytes)";
    return out;
}

}  // namespace

std::string quoteForMessage(std::string_view text) { return shown(text, QUOTED_MAX_BYTES, "'"); }

std::string pathForMessage(std::string_view path) { return shown(path, PATH_SHOWN_MAX_BYTES, ""); }

}  // namespace host
