// The invariant culture and the number parser of the class library's Parse methods.
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace System::Globalization
{

Ref<CultureInfo> CultureInfo::get_InvariantCulture()
{
    // Made once: the first call on any thread publishes it, a racing second one is dropped.
    if (Ref<CultureInfo> made = s_Invariant; !made.IsNull())
        return made;
    CultureInfo* culture = Mirel::ScriptRuntime::New<CultureInfo>();
    culture->m_name = String::Empty();
    Object* expected = nullptr;
    __atomic_compare_exchange_n(reinterpret_cast<Object**>(&s_Invariant), &expected, culture, false, __ATOMIC_ACQ_REL,
                                __ATOMIC_ACQUIRE);
    return s_Invariant;
}

} // namespace System::Globalization

namespace Mirel::ScriptRuntime
{
using System::Globalization::NumberStyles;

namespace
{
// An exponent beyond this already over- or underflows every type; clamping keeps the sum in range.
constexpr int64_t kExponentLimit = 100000000;

constexpr int32_t kReadableStyles = int32_t(NumberStyles::Float) | int32_t(NumberStyles::AllowThousands);
constexpr int32_t kReadableIntegerStyles = int32_t(NumberStyles::Integer) | int32_t(NumberStyles::AllowThousands);

bool Has(NumberStyles styles, NumberStyles flag)
{
    return (int32_t(styles) & int32_t(flag)) != 0;
}

// The class library's white space for numbers: the space and the controls from tab to carriage return.
bool IsNumberWhite(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A number text taken apart: the digits before and after the point (group separators dropped), the
// sign and the exponent.
struct ScannedNumber
{
    bool negative = false;
    std::string integerDigits;
    std::string fractionDigits;
    int64_t exponent = 0;
};

bool Scan(std::u16string_view text, NumberStyles styles, ScannedNumber& out)
{
    size_t i = 0;
    const size_t n = text.size();
    if (Has(styles, NumberStyles::AllowLeadingWhite))
    {
        while (i < n && IsNumberWhite(text[i]))
            ++i;
    }
    if (Has(styles, NumberStyles::AllowLeadingSign) && i < n && (text[i] == u'-' || text[i] == u'+'))
        out.negative = text[i++] == u'-';
    bool sawDigit = false;
    while (i < n)
    {
        if (IsDigit(text[i]))
        {
            out.integerDigits.push_back(char(text[i]));
            sawDigit = true;
        }
        // A separator counts only once a digit came before it, and only before the point.
        else if (text[i] == u',' && sawDigit && Has(styles, NumberStyles::AllowThousands))
        {
        }
        else
            break;
        ++i;
    }
    if (Has(styles, NumberStyles::AllowDecimalPoint) && i < n && text[i] == u'.')
    {
        ++i;
        while (i < n && IsDigit(text[i]))
        {
            out.fractionDigits.push_back(char(text[i++]));
            sawDigit = true;
        }
    }
    if (!sawDigit)
        return false;
    if (Has(styles, NumberStyles::AllowExponent) && i < n && (text[i] == u'e' || text[i] == u'E'))
    {
        // Taken only when digits follow: otherwise the 'e' is left to fail as trailing text.
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < n && (text[j] == u'-' || text[j] == u'+'))
            negativeExponent = text[j++] == u'-';
        if (j < n && IsDigit(text[j]))
        {
            int64_t exponent = 0;
            while (j < n && IsDigit(text[j]))
            {
                exponent = std::min(kExponentLimit, exponent * 10 + (text[j] - u'0'));
                ++j;
            }
            out.exponent = negativeExponent ? -exponent : exponent;
            i = j;
        }
    }
    if (Has(styles, NumberStyles::AllowTrailingWhite))
    {
        while (i < n && IsNumberWhite(text[i]))
            ++i;
    }
    return i == n;
}

// The whole text, trimmed of number white space, is one of the culture's symbols.
bool ReadSymbol(std::u16string_view text, double& value)
{
    while (!text.empty() && IsNumberWhite(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsNumberWhite(text.back()))
        text.remove_suffix(1);
    if (text == u"Infinity")
        value = std::numeric_limits<double>::infinity();
    else if (text == u"-Infinity")
        value = -std::numeric_limits<double>::infinity();
    else if (text == u"NaN")
        value = std::numeric_limits<double>::quiet_NaN();
    else
        return false;
    return true;
}

// The decimal exponent of the leading digit, for a number that is not zero: positive or zero when
// an out-of-range result is too large, negative when it is too small.
int64_t LeadingMagnitude(const ScannedNumber& number)
{
    const size_t first = number.integerDigits.find_first_not_of('0');
    if (first != std::string::npos)
        return int64_t(number.integerDigits.size() - first - 1) + number.exponent;
    const size_t fraction = number.fractionDigits.find_first_not_of('0');
    return -int64_t(fraction + 1) + number.exponent;
}

template <class F>
NumberParseStatus ParseFloating(std::u16string_view text, NumberStyles styles, F& value)
{
    if ((int32_t(styles) & ~kReadableStyles) != 0)
        Raise<System::NotSupportedException>("The number style %d is not supported.", int32_t(styles));
    ScannedNumber number;
    if (!Scan(text, styles, number))
    {
        double symbol = 0.0;
        if (!ReadSymbol(text, symbol))
            return NumberParseStatus::Format;
        value = F(symbol);
        return NumberParseStatus::Ok;
    }
    std::string plain = number.integerDigits.empty() ? std::string("0") : number.integerDigits;
    if (!number.fractionDigits.empty())
        plain += "." + number.fractionDigits;
    if (number.exponent != 0)
        plain += "e" + std::to_string(number.exponent);
    F parsed{};
    const std::from_chars_result result = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    if (result.ec == std::errc::result_out_of_range)
    {
        if (LeadingMagnitude(number) >= 0)
            return NumberParseStatus::Overflow;
        parsed = F(0);
    }
    else if (result.ec != std::errc() || result.ptr != plain.data() + plain.size())
        return NumberParseStatus::Format;
    value = number.negative ? -parsed : parsed;
    return NumberParseStatus::Ok;
}

const char16_t* Units(const System::String* text)
{
    if (text == nullptr)
        Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: s");
    return text->GetChars();
}

[[noreturn]] void RaiseParseFailure(NumberParseStatus status, const char* typeName)
{
    if (status == NumberParseStatus::Overflow)
        Raise<System::OverflowException>("Value was either too large or too small for %s.", typeName);
    Raise<System::FormatException>("Input string was not in a correct format.");
}
} // namespace

NumberParseStatus ParseDoubleText(std::u16string_view text, NumberStyles styles, double& value)
{
    return ParseFloating(text, styles, value);
}

NumberParseStatus ParseSingleText(std::u16string_view text, NumberStyles styles, float& value)
{
    return ParseFloating(text, styles, value);
}

NumberParseStatus ParseInt32Text(std::u16string_view text, NumberStyles styles, int32_t& value)
{
    if ((int32_t(styles) & ~kReadableIntegerStyles) != 0)
        Raise<System::NotSupportedException>("The number style %d is not supported.", int32_t(styles));
    ScannedNumber number;
    if (!Scan(text, styles, number))
        return NumberParseStatus::Format;
    // The whole text is read before the range is judged, so a malformed long number is a format failure.
    const int64_t limit = number.negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    int64_t magnitude = 0;
    for (char digit : number.integerDigits)
    {
        magnitude = magnitude * 10 + (digit - '0');
        if (magnitude > limit)
            return NumberParseStatus::Overflow;
    }
    value = int32_t(number.negative ? -magnitude : magnitude);
    return NumberParseStatus::Ok;
}

float ParseSingle(const System::String* text, NumberStyles styles)
{
    const char16_t* units = Units(text);
    float value = 0.0f;
    const NumberParseStatus status = ParseSingleText({units, size_t(text->GetLength())}, styles, value);
    if (status != NumberParseStatus::Ok)
        RaiseParseFailure(status, "a Single");
    return value;
}

double ParseDouble(const System::String* text, NumberStyles styles)
{
    const char16_t* units = Units(text);
    double value = 0.0;
    const NumberParseStatus status = ParseDoubleText({units, size_t(text->GetLength())}, styles, value);
    if (status != NumberParseStatus::Ok)
        RaiseParseFailure(status, "a Double");
    return value;
}

int32_t ParseInt32(const System::String* text, NumberStyles styles)
{
    const char16_t* units = Units(text);
    int32_t value = 0;
    const NumberParseStatus status = ParseInt32Text({units, size_t(text->GetLength())}, styles, value);
    if (status != NumberParseStatus::Ok)
        RaiseParseFailure(status, "an Int32");
    return value;
}

} // namespace Mirel::ScriptRuntime
