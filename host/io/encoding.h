#pragma once
// Where the machine's Shift-JIS meets the host's character set.

#include <cstdint>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <iconv.h>
#endif

namespace host {

// The codeset of the current locale (after setlocale), e.g. "UTF-8".
std::string localeCodeset();
// The codeset text meets the host in: the locale's, or UTF-8 where the
// locale is plain ASCII and could not show the messages at all.
std::string hostCodeset();
// The iconv name of the PC's Shift-JIS.
const char* shiftJisCodesetName();
// True when the locale already speaks Shift-JIS, so bytes pass through raw.
bool localeIsShiftJis(const std::string& codeset);

#if !defined(_WIN32)
// What iconv_open gives when it cannot convert, as POSIX spells it: -1 in a
// pointer (a value, not an address).
inline const iconv_t ICONV_FAILED = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
#endif

// An iconv conversion, owned (on Windows, the system's code pages).
class Converter {
public:
    Converter(const char* to, const char* from);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
#if defined(_WIN32)
    bool valid() const { return from_page_ != 0 && to_page_ != 0; }
#else
    bool valid() const { return cd_ != ICONV_FAILED; }
#endif

    // Converts as much as forms whole characters; a character that has no
    // form in the target becomes `replacement`. An incomplete character at
    // the end of the input stays in `pending` for the next call.
    std::string convert(const std::string& input, const std::string& replacement);
    std::string pending;

private:
    // Bytes of the source character starting at `p` (to skip one that has
    // no form in the target as a whole).
    std::size_t sourceCharacterLength(const char* p, std::size_t left) const;

#if defined(_WIN32)
    // One character at a time, so that one without a form costs only itself.
    std::string convertCharacter(const char* p, std::size_t length, const std::string& replacement) const;
    unsigned from_page_;
    unsigned to_page_;
#else
    iconv_t cd_;
#endif
    std::string from_;
};

// The arguments, joined with single spaces, converted from the locale's
// encoding to Shift-JIS and cut to the 127 bytes a command tail holds. A
// character with no Shift-JIS form becomes "?".
std::vector<std::uint8_t> commandTailFromArguments(const std::vector<std::string>& arguments);

}  // namespace host
