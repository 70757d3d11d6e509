// The value of a number written at the front of a text: decimal with blanks
// anywhere, or one of the "&" forms (hexadecimal, octal, JIS and row-cell
// character codes). Full-width characters read as their ASCII forms.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

#include "compat/from_chars.h"
#include "machine/text_screen.h"
#include "runtime/numbers.h"
#include "runtime/parse_number.h"

namespace rt {

namespace {

// Stands for the end of the text and for every character that ends a number
// whatever form it is in (a double-byte character without an ASCII form).
constexpr int END = -1;

constexpr std::size_t DECIMAL_WINDOW = 255;  // characters a decimal number is read from
constexpr std::uint64_t PREFIXED_LIMIT = 0xFFFFFFFFull;
constexpr long EXPONENT_CAP = 1'000'000;  // far beyond any double, small enough never to wrap

// The full-width forms of ASCII 0x20..0x7E in Shift-JIS, by ASCII code. The
// quotation mark and the comma have none here: theirs end the number.
constexpr std::array<std::uint16_t, 95> FULL_WIDTH = {
    0x8140, 0x8149, 0x0000, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166,  // space ! " # $ % & '
    0x8169, 0x816A, 0x8196, 0x817B, 0x0000, 0x817C, 0x8144, 0x815E,  // ( ) * + , - . /
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,  // 0..7
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148,  // 8 9 : ; < = > ?
    0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266,  // @ A..G
    0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,  // H..O
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,  // P..W
    0x8277, 0x8278, 0x8279, 0x816D, 0x818F, 0x816E, 0x814F, 0x8151,  // X Y Z [ \ ] ^ _
    0x814D, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,  // ` a..g
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F,  // h..o
    0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297,  // p..w
    0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8150,          // x y z { | } ~
};

int asciiOfFullWidth(std::uint16_t code) {
    // Digits and letters are runs; look them up directly before the table.
    if (code >= 0x824F && code <= 0x8258) return '0' + (code - 0x824F);
    if (code >= 0x8260 && code <= 0x8279) return 'A' + (code - 0x8260);
    if (code >= 0x8281 && code <= 0x829A) return 'a' + (code - 0x8281);
    for (std::size_t i = 0; i < FULL_WIDTH.size(); ++i) {
        if (FULL_WIDTH[i] == code) return static_cast<int>(0x20 + i);
    }
    return END;
}

// Reads a text one character at a time: letters as capitals, full-width
// forms as ASCII, any other double-byte character as END.
class CharacterReader {
public:
    explicit CharacterReader(const Text& text) : text_(text) {}

    int peek() const {
        if (pos_ >= text_.size()) return END;
        const auto b = static_cast<std::uint8_t>(text_[pos_]);
        int ch = b;
        if (machine::isShiftJisLead(b)) {
            if (pos_ + 1 >= text_.size()) return END;
            const auto trail = static_cast<std::uint8_t>(text_[pos_ + 1]);
            ch = asciiOfFullWidth(static_cast<std::uint16_t>(b << 8 | trail));
        }
        return (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch;
    }
    void skip() {
        if (pos_ >= text_.size()) return;
        const auto b = static_cast<std::uint8_t>(text_[pos_]);
        pos_ += (machine::isShiftJisLead(b) && pos_ + 1 < text_.size()) ? 2 : 1;
    }

private:
    const Text& text_;
    std::size_t pos_ = 0;
};

int digitValue(int ch, int base) {
    int d = 99;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    return d < base ? d : -1;
}

bool isBlank(int ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

// A type mark that the value does not fit is error 13; the others pass.
void checkTypeMark(int mark, bool whole, double value, std::source_location where) {
    if (mark == '%' && !(whole && value >= -32768.0 && value <= 32767.0)) {
        detail::numberError(ERROR_TYPE_MISMATCH, where);
    }
    if (mark == '&' && !(whole && value >= -2147483648.0 && value <= 2147483647.0)) {
        detail::numberError(ERROR_TYPE_MISMATCH, where);
    }
}

// Two digits of the base, as one number; anything else is error 2.
int twoDigits(CharacterReader& in, int base, std::source_location where) {
    int value = 0;
    for (int i = 0; i < 2; ++i) {
        const int d = digitValue(in.peek(), base);
        if (d < 0) detail::numberError(ERROR_SYNTAX, where);
        in.skip();
        value = value * base + d;
    }
    return value;
}

// "&J" with a JIS code (two bytes 21..7E in hexadecimal) or "&K" with a row
// and a cell (01..94 each in decimal): the character's number.
double characterCode(CharacterReader& in, bool jis, std::source_location where) {
    const int base = jis ? 16 : 10;
    const int first = jis ? 0x21 : 1;
    const int last = jis ? 0x7E : 94;
    int parts[2];
    for (int& part : parts) {
        part = twoDigits(in, base, where);
        if (part < first || part > last) detail::numberError(ERROR_SYNTAX, where);
        part -= first;
    }
    return 256.0 + 94.0 * parts[0] + parts[1];
}

// After the "&": hexadecimal, octal or a character code.
double parsePrefixed(CharacterReader& in, std::source_location where) {
    int ch = in.peek();
    if (ch == 'J' || ch == 'K') {
        in.skip();
        return characterCode(in, ch == 'J', where);
    }
    int base = 8;
    if (ch == 'H' || ch == 'O') {
        base = ch == 'H' ? 16 : 8;
        in.skip();
    }
    std::uint64_t value = 0;
    bool tooLarge = false;
    for (int d; (d = digitValue(in.peek(), base)) >= 0; in.skip()) {
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > PREFIXED_LIMIT) {
            tooLarge = true;
            value = 0;  // keeps reading the digits, but the value is gone
        }
    }
    if (tooLarge) value = 0;
    const int mark = in.peek();
    if (mark == '&') return static_cast<double>(value);  // kept unsigned
    const double result = value <= 0xFFFF ? static_cast<std::int16_t>(value) : static_cast<double>(value);
    checkTypeMark(mark, true, result, where);
    return result;
}

// The digits of a decimal number scaled by a power of ten, as the nearest
// double. Beyond the double range is error 6; below it is +0.
double decimalValue(const std::string& digits, long scale, std::source_location where) {
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 0.0;
    std::string text = digits.substr(first);
    text += 'e';
    text += std::to_string(scale);
    double value = 0.0;
    const auto [end, error] = compat::fromChars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // The power of ten of the leading digit tells which end was passed.
        const long order = static_cast<long>(digits.size() - first) + scale - 1;
        if (order > 0) detail::numberError(ERROR_OVERFLOW, where);
        return 0.0;
    }
    return detail::isZeroDouble(value) ? 0.0 : value;
}

double parseDecimal(CharacterReader& in, std::source_location where) {
    // The characters up to the first comma, at most 255, blanks left out.
    std::array<int, DECIMAL_WINDOW + 1> chars{};
    std::size_t count = 0;
    for (std::size_t seen = 0; seen < DECIMAL_WINDOW; ++seen, in.skip()) {
        const int ch = in.peek();
        if (ch == END || ch == ',') break;
        if (!isBlank(ch)) chars[count++] = ch;
    }
    chars[count] = END;

    std::size_t i = 0;
    bool negative = false;
    if (chars[i] == '+' || chars[i] == '-') negative = chars[i++] == '-';
    std::string digits;
    bool point = false;
    std::size_t fractionDigits = 0;
    for (;; ++i) {
        if (chars[i] >= '0' && chars[i] <= '9') {
            digits += static_cast<char>(chars[i]);
            if (point) ++fractionDigits;
        } else if (chars[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    bool exponent = false;
    bool exponentDigits = false;
    long power = 0;
    if (chars[i] == 'E' || chars[i] == 'D') {
        exponent = true;
        ++i;
        bool negativePower = false;
        if (chars[i] == '+' || chars[i] == '-') negativePower = chars[i++] == '-';
        for (; chars[i] >= '0' && chars[i] <= '9'; ++i) {
            exponentDigits = true;
            if (power < EXPONENT_CAP) power = power * 10 + (chars[i] - '0');
        }
        if (negativePower) power = -power;
    }

    double value = 0.0;
    if (!digits.empty() && (!exponent || exponentDigits)) {
        value = decimalValue(digits, power - static_cast<long>(fractionDigits), where);
        if (negative && value != 0.0) value = -value;
    }
    checkTypeMark(chars[i], !point && !exponent, value, where);
    return value;
}

}  // namespace

double parseNumber(const Text& text, std::source_location where) {
    CharacterReader in(text);
    for (int ch = in.peek(); ch == ' ' || ch == '\t' || ch == '\n'; ch = in.peek()) in.skip();
    if (in.peek() == '&') {
        in.skip();
        return parsePrefixed(in, where);
    }
    return parseDecimal(in, where);
}

}  // namespace rt
