#include "host/io/encoding.h"

#include <langinfo.h>
#include <cerrno>
#include <cstring>

#include "machine/shift_jis.h"

namespace host {
// CP932 is the PC's own Shift-JIS (with the NEC rows); plain SHIFT_JIS is the
// fallback where the iconv build lacks it.
const char* shiftJisCodesetName() {
    static const char* name = [] {
        iconv_t cd = iconv_open("UTF-8", "CP932");
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cd);
            return "CP932";
        }
        return "SHIFT_JIS";
    }();
    return name;
}

std::string hostCodeset() {
    std::string codeset = localeCodeset();
    if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII") return "UTF-8";
    return codeset;
}

std::string localeCodeset() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset ? codeset : "";
}

bool localeIsShiftJis(const std::string& codeset) {
    std::string upper;
    for (char ch : codeset) upper += static_cast<char>((ch >= 'a' && ch <= 'z') ? ch - 32 : ch);
    return upper == "SHIFT_JIS" || upper == "SJIS" || upper == "CP932" || upper == "WINDOWS-31J" ||
           upper == "SHIFT-JIS" || upper == "MS_KANJI";
}

Converter::Converter(const char* to, const char* from) : cd_(iconv_open(to, from)), from_(from) {}

std::size_t Converter::sourceCharacterLength(const char* p, std::size_t left) const {
    const auto lead = static_cast<std::uint8_t>(*p);
    std::size_t length = 1;
    if (from_ == "UTF-8") {
        std::size_t expected = 1;
        if (lead >= 0xF0 && lead <= 0xF4) expected = 4;
        else if (lead >= 0xE0 && lead <= 0xEF) expected = 3;
        else if (lead >= 0xC2 && lead <= 0xDF) expected = 2;
        // Only continuation bytes belong to the character: a broken sequence
        // must not swallow the ASCII after it.
        while (length < expected && length < left && (static_cast<std::uint8_t>(p[length]) & 0xC0) == 0x80) {
            ++length;
        }
    } else if (localeIsShiftJis(from_)) {
        if (machine::isShiftJisLead(lead) && left > 1 && static_cast<std::uint8_t>(p[1]) >= 0x40) {
            length = 2;
        }
    }
    return length < left ? length : left;
}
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
        out.append(buffer, dst - buffer);
        if (rc != static_cast<std::size_t>(-1)) break;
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
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::string shiftJisToLocale(const std::string& sjis) {
    const std::string target = hostCodeset();
    if (localeIsShiftJis(target)) return sjis;
    Converter converter(target.c_str(), shiftJisCodesetName());
    std::string out = converter.convert(sjis, "?");
    return out + converter.pending;
}

std::vector<std::uint8_t> commandTailFromArguments(const std::vector<std::string>& arguments) {
    std::string joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i) joined += ' ';
        joined += arguments[i];
    }
    std::string sjis;
    const std::string source = hostCodeset();
    if (localeIsShiftJis(source)) {
        sjis = joined;
    } else {
        Converter converter(shiftJisCodesetName(), source.c_str());
        sjis = converter.convert(joined, "?");
        if (!converter.pending.empty()) sjis += "?";
    }
    if (sjis.size() > 127) {
        std::size_t cut = 0;
        // Never cut a double-byte character in half.
        for (std::size_t i = 0; i < sjis.size();) {
            const auto b = static_cast<std::uint8_t>(sjis[i]);
            const std::size_t width = machine::isShiftJisLead(b) ? 2 : 1;
            if (i + width > 127) break;
            i += width;
            cut = i;
        }
        sjis.resize(cut);
    }
    return std::vector<std::uint8_t>(sjis.begin(), sjis.end());
}

}  // namespace host
