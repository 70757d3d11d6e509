/*
 * Converts text between the host's character set and Shift-JIS, and builds the program's command
 * tail from the arguments. Codeset names select the conversion, done through UTF-16 on Windows and
 * by iconv elsewhere. Converter takes a stream in pieces: a character cut off at the end of one
 * piece stays in `pending` and is put before the next, so whoever ends the stream must deal with
 * what is left there. A character that cannot be converted becomes the replacement text, and
 * sourceCharacterLength() tells how far to step past it.
 */
#include "host/io/encoding.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#if defined(_WIN32)
#include <windows.h>
#else
#include <langinfo.h>
#endif

#include "host/io/utf8.h"
#include "machine/shift_jis.h"

namespace host {
// CP932 is the PC's own Shift-JIS (with the NEC rows); plain SHIFT_JIS is the
// fallback where the iconv build lacks it.
const char* shiftJisCodesetName() {
#if defined(_WIN32)
    return "CP932";
#else
    // The probe runs once, on the first call; later calls return the same name. The trial
    // descriptor is closed at once, as the name is all that is wanted.
    static const char* name = [] {
        iconv_t cd = iconv_open("UTF-8", "CP932");
        if (cd != ICONV_FAILED) {
            iconv_close(cd);
            return "CP932";
        }
        return "SHIFT_JIS";
    }();
    return name;
#endif
}

std::string hostCodeset() {
    std::string codeset = localeCodeset();
    // ANSI_X3.4-1968 is glibc's name for plain ASCII, which the "C" locale reports. ASCII text is
    // the same bytes in UTF-8, so UTF-8 loses nothing and lets Japanese text through.
    if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII") return "UTF-8";
    return codeset;
}

std::string localeCodeset() {
#if defined(_WIN32)
    // Windows programs meet files and pipes in UTF-8 here; the console
    // itself is written in UTF-16 (see ConsoleWriter).
    return "UTF-8";
#else
    // This reports the locale the process has set; before a setlocale() call that is the "C"
    // locale, whatever the environment says.
    const char* codeset = nl_langinfo(CODESET);
    return codeset ? codeset : "";
#endif
}

bool localeIsShiftJis(const std::string& codeset) {
    std::string upper;
    // Just ASCII letters are raised, by hand, so the result does not depend on the locale: "cp932"
    // and "CP932" compare equal below.
    for (char ch : codeset) upper += static_cast<char>((ch >= 'a' && ch <= 'z') ? ch - 32 : ch);
    return upper == "SHIFT_JIS" || upper == "SJIS" || upper == "CP932" || upper == "WINDOWS-31J" ||
           upper == "SHIFT-JIS" || upper == "MS_KANJI";
}

#if defined(_WIN32)
namespace {

unsigned codePageOf(const std::string& name) {
    if (name == "UTF-8") return CP_UTF8;
    if (localeIsShiftJis(name)) return 932;
    return 0;
}

}  // namespace

Converter::Converter(const char* to, const char* from)
    : from_page_(codePageOf(from)), to_page_(codePageOf(to)), from_(from) {}
#else
// iconv_open() takes the target first, the same order as here. The source name is kept because
// sourceCharacterLength() needs it to measure characters.
Converter::Converter(const char* to, const char* from) : cd_(iconv_open(to, from)), from_(from) {}
#endif

// Reads *p, so `left` must be at least 1. The result is then between 1 and `left`, which keeps the
// callers' loops moving without running past the end.
std::size_t Converter::sourceCharacterLength(const char* p, std::size_t left) const {
    const auto lead = static_cast<std::uint8_t>(*p);
    std::size_t length = 1;
    if (from_ == "UTF-8") {
        // Only continuation bytes belong to the character: a broken sequence
        // must not swallow the ASCII after it.
        const Utf8Character c = decodeUtf8(std::string_view(p, left));
        length = c.status == Utf8Character::Status::Incomplete ? left : c.length;
    } else if (localeIsShiftJis(from_)) {
        // Trail bytes start at 0x40. For 0x81 0x40 the length is 2, but for 0x81 0x0A it is 1, so
        // a stray lead byte does not take the line end with it.
        if (machine::isShiftJisLead(lead) && left > 1 && static_cast<std::uint8_t>(p[1]) >= 0x40) {
            length = 2;
        }
    }
    return length < left ? length : left;
}
#if defined(_WIN32)
Converter::~Converter() = default;

std::string Converter::convertCharacter(const char* p, std::size_t length, const std::string& replacement) const {
    wchar_t wide[4];
    const int units = MultiByteToWideChar(from_page_, MB_ERR_INVALID_CHARS, p, static_cast<int>(length), wide, 4);
    if (units <= 0) return replacement;
    char out[16];
    BOOL defaulted = FALSE;
    const bool utf8 = to_page_ == CP_UTF8;
    // For UTF-8 Windows demands a null `defaulted` pointer, and an error flag reports failure
    // instead. For other code pages `defaulted` shows that a character had no form, and best-fit
    // lookalikes are turned off.
    const int bytes = WideCharToMultiByte(to_page_, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, wide, units,
                                          out, sizeof out, nullptr, utf8 ? nullptr : &defaulted);
    if (bytes <= 0 || defaulted) return replacement;
    return std::string(out, static_cast<std::size_t>(bytes));
}

std::string Converter::convert(const std::string& input, const std::string& replacement) {
    std::string in = pending + input;
    pending.clear();
    // Without a working conversion the bytes go through unchanged, held-over ones included.
    if (!valid()) return in;
    std::string out;
    std::size_t at = 0;
    while (at < in.size()) {
        const auto lead = static_cast<std::uint8_t>(in[at]);
        const std::size_t left = in.size() - at;
        // A character cut off by the end of the input waits for the rest.
        const bool cutOff = from_page_ == CP_UTF8 ? decodeUtf8(std::string_view(in.data() + at, left)).status ==
                                                        Utf8Character::Status::Incomplete
                                                  : machine::isShiftJisLead(lead) && left == 1;
        const std::size_t length = sourceCharacterLength(in.data() + at, left);
        // "A" followed by a lone 0x81 returns "A" and keeps 0x81; if the next input starts with
        // 0x40, the two are converted together.
        if (cutOff) {
            pending.assign(in, at, std::string::npos);
            break;
        }
        if (lead < 0x80) {
            out += static_cast<char>(lead);
        } else {
            out += convertCharacter(in.data() + at, length, replacement);
        }
        at += length;
    }
    return out;
}
#else
Converter::~Converter() {
    if (valid()) iconv_close(cd_);
}

std::string Converter::convert(const std::string& input, const std::string& replacement) {
    std::string in = pending + input;
    pending.clear();
    std::string out;
    if (!valid()) return in;
    char buffer[256];
    char* src = in.data();
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
        // Appended before the result is checked, since iconv() may have converted part of the
        // input before it stopped.
        out.append(buffer, dst - buffer);
        if (rc != static_cast<std::size_t>(-1)) break;
        // The buffer is full, not the input bad: src has moved on, so 300 ASCII bytes going to
        // UTF-8 come out as 256 and then 44.
        if (errno == E2BIG) continue;
        if (errno == EINVAL) {  // incomplete character at the end
            pending.assign(src, srcLeft);
            break;
        }
        // EILSEQ: no form in the target, or not valid in the source.
        out += replacement;
        const std::size_t skip = sourceCharacterLength(src, srcLeft);
        src += skip;
        srcLeft -= skip;
        // Puts the descriptor back in its initial state, so that the failed character does not
        // affect the next one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}
#endif

std::vector<std::uint8_t> commandTailFromArguments(const std::vector<std::string>& arguments) {
    std::string joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i) joined += ' ';
        joined += arguments[i];
    }
    std::string sjis;
    const std::string source = hostCodeset();
    if (localeIsShiftJis(source)) {
        // Already in the target encoding, so the bytes are taken as they are, with no check or
        // replacement.
        sjis = joined;
    } else {
        Converter converter(shiftJisCodesetName(), source.c_str());
        sjis = converter.convert(joined, "?");
        // No more input follows, so an incomplete last character is given up as one "?".
        if (!converter.pending.empty()) sjis += "?";
    }
    if (sjis.size() > 127) {
        std::size_t cut = 0;
        // Never cut a double-byte character in half.
        for (std::size_t i = 0; i < sjis.size();) {
            const auto b = static_cast<std::uint8_t>(sjis[i]);
            const std::size_t width = machine::isShiftJisLead(b) ? 2 : 1;
            // After 126 single bytes a double-byte character would end at 128, so the cut stays at
            // 126; after 125 it ends at 127 and is kept.
            if (i + width > 127) break;
            i += width;
            cut = i;
        }
        sjis.resize(cut);
    }
    return std::vector<std::uint8_t>(sjis.begin(), sjis.end());
}

}  // namespace host
