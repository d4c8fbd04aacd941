/*
 * Reads and rounds number texts without any locale. TextToFloat trims blanks, checks the grammar
 * while copying the number to ASCII with '.' as the mark, and lets std::from_chars read that.
 * TextToFloatRounded passes the result to roundAsFixed7, which rounds on the digits of the value's
 * shortest decimal text. TextToWhole reads a 32-bit whole number digit by digit.
 */
#include "common/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Only the space character counts as a blank; tabs are kept and later fail the grammar.
QStringView skipLeadingBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i);
}

// Checks the number grammar (sign, digits with one optional decimal mark, optional
// exponent) and copies the number as ASCII with "." as the mark; false if it is not one.
bool toAsciiNumber(QStringView text, std::string &out)
{
    out.clear();
    qsizetype i = 0;
    const qsizetype n = text.size();
    // A '+' is dropped and a '-' kept, so "+5" is copied as "5".
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            out.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    bool mark = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            out.push_back(char(c.unicode()));
            ++mantissaDigits;
        } else if ((c == u'.' || c == u',') && !mark) {
            out.push_back('.');
            mark = true;
        } else {
            break;
        }
    }
    // A mark or sign alone, such as "." or "-,", is not a number.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        out.push_back('e');
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            out.push_back(char(text[i++].unicode()));
        int exponentDigits = 0;
        for (; i < n && isDigit(text[i]); ++i, ++exponentDigits)
            out.push_back(char(text[i].unicode()));
        // "1e" and "1e+" fail.
        if (exponentDigits == 0)
            return false;
    }
    // Blanks may follow only the whole number; in "1 2" the scan stops at '2' and fails.
    while (i < n && text[i] == u' ')
        ++i;
    return i == n;
}

QStringView trimBlanksAtEnd(QStringView text)
{
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

}  // namespace

std::optional<double> TextToFloat(QStringView text)
{
    text = skipLeadingBlanks(text);
    // A text of blanks only reads as 0.
    if (trimBlanksAtEnd(text).isEmpty())
        return 0.0;
    std::string ascii;
    if (!toAsciiNumber(text, ascii))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // An overflowing text such as "1e400" fails in from_chars or gives a non-finite value, and
    // either way nothing is returned.
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value + 0.0;  // no negative zero
}

double roundAsFixed7(double value, int digits)
{
    // Zero, NaN and the infinities come back unchanged.
    if (!std::isfinite(value) || value == 0)
        return value;
    // The shortest text that reads back as the value: the digits the device wrote.
    char text[64];
    // Scientific format without a precision gives the shortest text that reads back, e.g. 230.456
    // becomes "2.30456e+02".
    const auto written = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific);
    const std::string_view shown(text, written.ptr - text);
    const auto e = shown.find('e');
    // For "2.30456e+02": digits "230456" and exponent 2.
    std::string mantissa;
    for (char c : shown.substr(0, e))
        if (c != '.')
            mantissa.push_back(c);
    const int exponent = std::stoi(std::string(shown.substr(e + 1)));  // of the first digit

    // Keep at most 7 significant digits and at most `digits` decimals.
    const int keep = std::min(7, exponent + 1 + digits);
    // A negative keep means the value is below a tenth of the last decimal place and rounds to 0:
    // 0.0006 with 2 decimals has exponent -4 and keep -1.
    if (keep < 0)
        return 0.0;
    // Already no more digits than kept: returned unchanged.
    if (int(mantissa.size()) <= keep)
        return value;
    // Only the first dropped digit decides; the digits are of the magnitude, so halves round away
    // from zero. Example: 230.456 with 2 decimals keeps min(7, 2+1+2) = 5 digits "23045", and the
    // dropped '6' rounds it up to "23046".
    const bool up = mantissa[keep] >= '5';
    std::string kept = mantissa.substr(0, keep);
    // A carry turns "199" into "200" and "99" into "100"; with keep 0 the empty string becomes
    // "1", so 0.006 with 2 decimals gives 0.01.
    if (up) {
        int i = keep - 1;
        for (; i >= 0 && kept[i] == '9'; --i)
            kept[i] = '0';
        if (i >= 0)
            ++kept[i];
        else
            kept.insert(kept.begin(), '1');
    }
    // keep 0 and no rounding up: below half the last decimal place, as 0.004 with 2 decimals.
    if (kept.empty())
        return 0.0;
    // The last kept digit stands for 10^(exponent - keep + 1); a carry does not move it.
    const std::string result = (value < 0 ? "-" : "") + kept + "e" + std::to_string(exponent - keep + 1);
    double rounded = 0;
    // "23046e-2" reads back as the double nearest 230.46.
    std::from_chars(result.data(), result.data() + result.size(), rounded);
    return rounded + 0.0;
}

std::optional<double> TextToFloatRounded(QStringView text, int digits)
{
    const auto value = TextToFloat(text);
    if (!value)
        return std::nullopt;
    return roundAsFixed7(*value, digits);
}

std::optional<int> TextToWhole(QStringView text)
{
    text = trimBlanksAtEnd(skipLeadingBlanks(text));
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // An empty text or a lone sign has no digits.
    if (i == text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        value = value * 10 + (text[i].unicode() - u'0');
        // Stops once the magnitude passes 2^31, so the long long cannot overflow, while
        // -2147483648 still gets through.
        if (value > std::numeric_limits<int>::max() + 1LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // After the sign is applied, only +2147483648 can still be out of range.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}
