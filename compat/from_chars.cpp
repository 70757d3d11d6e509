#include "compat/from_chars.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include <locale.h>

#if defined(_WIN32)
// Windows' C runtime has its own names for a locale object.
using locale_t = _locale_t;
namespace {
locale_t cLocaleObject() { return _create_locale(LC_ALL, "C"); }
double strtod_l(const char* text, char** end, locale_t locale) { return _strtod_l(text, end, locale); }
}  // namespace
#else
namespace {
locale_t cLocaleObject() { return newlocale(LC_ALL_MASK, "C", locale_t{}); }
}  // namespace
#endif

namespace compat {
namespace {

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The longest prefix from_chars would read: [-] digits [. digits] [e [sign] digits],
// at least one digit in the significand. strtod reads more (blanks, '+',
// hex, inf and nan), so it only ever sees this prefix.
const char* decimalEnd(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    const char* digits = p;
    while (p != last && isDigit(*p)) ++p;
    bool any = p != digits;
    if (p != last && *p == '.') {
        const char* fraction = ++p;
        while (p != last && isDigit(*p)) ++p;
        any = any || p != fraction;
        if (!any) return first;
    }
    if (!any) return first;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        const char* exponent = q;
        while (q != last && isDigit(*q)) ++q;
        if (q != exponent) p = q;
    }
    return p;
}

}  // namespace

std::from_chars_result fromCharsByStrtod(const char* first, const char* last, double& value) {
    const char* end = decimalEnd(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    const std::string text(first, end);
    // The decimal point is '.' whatever the user's locale says.
    static const locale_t cLocale = cLocaleObject();
    errno = 0;
    const double parsed = strtod_l(text.c_str(), nullptr, cLocale);
    const bool tooSmall = errno == ERANGE && parsed == 0.0;
    if (std::isinf(parsed) || tooSmall) return {end, std::errc::result_out_of_range};
    value = parsed;
    return {end, std::errc{}};
}

}  // namespace compat
