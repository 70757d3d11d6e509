#include "host/terminal/terminal_keys.h"

#include <optional>
#include <string_view>

#include "host/io/utf8.h"
#include "host/keys/pc98_keys.h"
#include "machine/scan_codes.h"

namespace host {

namespace {

namespace scan = machine::scan;
using machine::KeyPress;

constexpr std::uint8_t ESC = 0x1B;
// A string sequence (APC, DCS, OSC: late answers to our queries) longer
// than this is not one; it is dropped rather than held forever.
constexpr std::size_t MAX_STRING_BYTES = 1 << 16;

// What one step of parsing found: no key, one, or (a character typed as
// its Shift-JIS bytes) two.
struct Parsed {
    std::size_t length = 0;  // 0: incomplete, more bytes needed
    std::vector<KeyPress> keys;
};

Parsed incomplete() { return {}; }
Parsed dropped(std::size_t length) { return {length, {}}; }
Parsed key(std::size_t length, std::optional<KeyPress> press) {
    if (!press) return dropped(length);
    return {length, {*press}};
}

KeyPress pressOf(std::uint8_t code) {
    KeyPress press;
    press.scan = code;
    return press;
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
std::optional<KeyPress> withModifiers(std::optional<KeyPress> press, int modifier) {
    if (!press) return press;
    if (modifier <= 1) return press;
    const int bits = modifier - 1;
    if (bits > 15) return std::nullopt;
    if (bits & 1) press->shift = true;
    if (bits & (2 | 8)) press->grph = true;
    if (bits & 4) press->ctrl = true;
    return press;
}

// A single byte that is a key by itself (not ESC, not part of UTF-8).
std::optional<KeyPress> keyForByte(std::uint8_t b) {
    switch (b) {
        case 0x09: return pressOf(scan::TAB);
        case 0x0D: return pressOf(scan::RETURN);
        case 0x08:
        case 0x7F: return pressOf(scan::BS);
        default: break;
    }
    if (b < 0x20) {
        // CTRL with the key whose character is b + 0x40 (0x01..0x1A the
        // letters, 0x00 '@', 0x1C..0x1F '\' ']' '^' '_').
        const char32_t base = (b >= 0x01 && b <= 0x1A) ? U'a' + (b - 1) : static_cast<char32_t>(b + 0x40);
        std::optional<KeyPress> press = keyForCharacter(base);
        if (press) {
            press->shift = false;
            press->ctrl = true;
        }
        return press;
    }
    if (b < 0x7F) return keyForCharacter(b);
    return std::nullopt;
}

// The keys of "CSI n ~".
std::optional<KeyPress> tildeKey(int n) {
    switch (n) {
        case 1:
        case 7: return pressOf(scan::HOME_CLR);
        case 2: return pressOf(scan::INS);
        case 3: return pressOf(scan::DEL);
        case 4:
        case 8: return pressOf(scan::HELP);
        case 5: return pressOf(scan::ROLL_UP);
        case 6: return pressOf(scan::ROLL_DOWN);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return pressOf(static_cast<std::uint8_t>(scan::F1 + n - 11));
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: return pressOf(static_cast<std::uint8_t>(scan::F1 + 5 + n - 17));
        case 24: return pressOf(scan::STOP);  // F12
        default: return std::nullopt;         // F11 and the rest have no key here
    }
}

// The keys of "CSI [1;m] X" and "SS3 X" by their final byte.
std::optional<KeyPress> letterKey(std::uint8_t final) {
    switch (final) {
        case 'A': return pressOf(scan::UP);
        case 'B': return pressOf(scan::DOWN);
        case 'C': return pressOf(scan::RIGHT);
        case 'D': return pressOf(scan::LEFT);
        case 'H': return pressOf(scan::HOME_CLR);
        case 'F': return pressOf(scan::HELP);
        case 'P':
        case 'Q':
        case 'R':
        case 'S': return pressOf(static_cast<std::uint8_t>(scan::F1 + final - 'P'));
        default: return std::nullopt;
    }
}

// Parameters of a control sequence: numbers split by ';'. Anything else
// (private markers '?', '>', '<', '=', sub-parameters ':') makes it one we
// do not read.
bool readParameters(std::span<const std::uint8_t> p, std::vector<int>& out) {
    out.clear();
    int value = -1;
    for (std::uint8_t c : p) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 100000) return false;
        } else if (c == ';') {
            out.push_back(value);
            value = -1;
        } else {
            return false;
        }
    }
    if (value >= 0 || !out.empty()) out.push_back(value);
    return true;
}

// "ESC [" ... from `p` (p[0] = ESC, p[1] = '[').
Parsed parseCsi(std::span<const std::uint8_t> p) {
    std::size_t i = 2;
    // The Linux console's F1..F5: ESC [ [ A..E.
    if (i < p.size() && p[i] == '[') {
        if (i + 1 >= p.size()) return incomplete();
        const std::uint8_t f = p[i + 1];
        if (f >= 'A' && f <= 'E') return key(i + 2, pressOf(static_cast<std::uint8_t>(scan::F1 + f - 'A')));
        return dropped(i + 1);
    }
    const std::size_t paramsFrom = i;
    while (i < p.size() && p[i] >= 0x30 && p[i] <= 0x3F) ++i;
    const std::size_t paramsTo = i;
    bool intermediates = false;
    while (i < p.size() && p[i] >= 0x20 && p[i] <= 0x2F) {
        intermediates = true;
        ++i;
    }
    if (i >= p.size()) return incomplete();
    const std::uint8_t final = p[i];
    const std::size_t length = i + 1;
    if (final < 0x40 || final > 0x7E) return dropped(i);  // broken off: drop what came before
    std::vector<int> params;
    if (intermediates || !readParameters(p.subspan(paramsFrom, paramsTo - paramsFrom), params)) return dropped(length);
    auto param = [&](std::size_t k, int fallback) {
        return k < params.size() && params[k] >= 0 ? params[k] : fallback;
    };
    if (params.size() > 2) return dropped(length);
    const int modifier = param(1, 1);
    if (final == '~') {
        if (params.empty()) return dropped(length);
        return key(length, withModifiers(tildeKey(param(0, 0)), modifier));
    }
    if (final == 'u') {
        // The kitty keyboard protocol's Pause.
        if (param(0, 0) == 57362) return key(length, withModifiers(pressOf(scan::STOP), modifier));
        return dropped(length);
    }
    if (final == 'P' && params.empty()) return key(length, pressOf(scan::STOP));  // Pause on the Linux console
    if (final == 'Z' && params.empty()) {
        KeyPress tab = pressOf(scan::TAB);
        tab.shift = true;
        return key(length, tab);
    }
    // Letters take no parameter but "1;m".
    if (!params.empty() && param(0, 1) != 1) return dropped(length);
    return key(length, withModifiers(letterKey(final), modifier));
}

// "ESC O" X, optionally with a modifier digit between.
Parsed parseSs3(std::span<const std::uint8_t> p) {
    std::size_t i = 2;
    int modifier = 1;
    if (i < p.size() && p[i] >= '1' && p[i] <= '9') modifier = p[i++] - '0';
    if (i >= p.size()) return incomplete();
    const std::uint8_t final = p[i];
    if (final < 0x40 || final > 0x7E) return dropped(i);
    return key(i + 1, withModifiers(letterKey(final), modifier));
}

// A string sequence from p[0] = ESC: up to ST (ESC \) or BEL, all dropped.
Parsed parseString(std::span<const std::uint8_t> p) {
    for (std::size_t i = 2; i < p.size(); ++i) {
        if (p[i] == 0x07) return dropped(i + 1);
        if (p[i] == ESC) {
            if (i + 1 >= p.size()) return incomplete();
            if (p[i + 1] == '\\') return dropped(i + 2);
        }
    }
    if (p.size() > MAX_STRING_BYTES) return dropped(p.size());
    return incomplete();
}

// One UTF-8 character of two or more bytes.
Parsed parseUtf8(std::span<const std::uint8_t> p) {
    const Utf8Character c = decodeUtf8(p);
    if (c.status == Utf8Character::Status::Incomplete) return incomplete();
    if (c.status == Utf8Character::Status::Malformed) return dropped(c.length);
    return {c.length, keysForCharacter(c.code)};
}

// Alt+Esc is GRPH+ESC, which the key poll drops, as it drops GRPH with
// RETURN, TAB and BS.
KeyPress altEscape() {
    KeyPress escape = pressOf(scan::ESC);
    escape.grph = true;
    return escape;
}

// ESC ESC: Alt+Esc, or, before "[" or "O", Alt with a key that sends a
// sequence of its own.
Parsed parseAltEscape(std::span<const std::uint8_t> p) {
    if (p.size() < 3) return incomplete();
    if (p[2] != '[' && p[2] != 'O') return key(2, altEscape());
    Parsed inner = p[2] == '[' ? parseCsi(p.subspan(1)) : parseSs3(p.subspan(1));
    if (inner.length == 0) return inner;
    for (KeyPress& press : inner.keys) press.grph = true;
    ++inner.length;
    return inner;
}

Parsed parseOne(std::span<const std::uint8_t> p) {
    const std::uint8_t b = p[0];
    if (b >= 0x80) return parseUtf8(p);
    if (b != ESC) return key(1, keyForByte(b));
    if (p.size() < 2) return incomplete();
    const std::uint8_t next = p[1];
    switch (next) {
        case '[': return parseCsi(p);
        case 'O': return parseSs3(p);
        // An answer to the graphics query that came too late ("ESC _ G");
        // other string sequences are never asked for, ESC P is Alt+P and
        // ESC _ before anything else Alt+_.
        case '_':
            if (p.size() < 3) return incomplete();
            if (p[2] == 'G') return parseString(p);
            break;
        case ESC: return parseAltEscape(p);
        default: break;
    }
    if (next >= 0x80) return key(1, pressOf(scan::ESC));  // ESC, then a character of its own
    // Alt with a key: GRPH with it.
    std::optional<KeyPress> press = keyForByte(next);
    if (press) press->grph = true;
    return key(2, press);
}

}  // namespace

void TerminalKeyDecoder::feed(std::span<const std::uint8_t> bytes, std::vector<KeyPress>& out) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    std::size_t at = 0;
    while (at < buffer_.size()) {
        const Parsed parsed = parseOne(std::span(buffer_).subspan(at));
        if (parsed.length == 0) break;
        out.insert(out.end(), parsed.keys.begin(), parsed.keys.end());
        at += parsed.length;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
}

void TerminalKeyDecoder::flush(std::vector<KeyPress>& out) {
    if (!buffer_.empty() && buffer_[0] == ESC) {
        if (buffer_.size() == 1) out.push_back(pressOf(scan::ESC));
        if (buffer_.size() == 2 && buffer_[1] == ESC) out.push_back(altEscape());  // with nothing after it
        // ESC [, ESC O or ESC _ with nothing after it: Alt with that key, not
        // the start of a sequence.
        if (buffer_.size() == 2 && buffer_[1] != ESC) {
            std::optional<KeyPress> press = keyForByte(buffer_[1]);
            if (press) {
                press->grph = true;
                out.push_back(*press);
            }
        }
    }
    buffer_.clear();
}

}  // namespace host
