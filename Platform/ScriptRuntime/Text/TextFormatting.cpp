/*
 * Turns boxed primitives and enums into text and expands composite formats such as "{0,8:F2}".
 * FormatComposite scans the format, gets the text of an argument from FormatBoxedValue or else
 * from ToString, and pads it. FormatBoxedValue picks a reader by class and passes the value to the
 * integer, floating-point or enum formatter. Numbers mostly travel as a DecimalNumber, which is
 * rounded first and laid out afterwards; the sign is added last, when it is known whether a
 * nonzero digit is left. The work is done in UTF-8 and becomes a managed string at the end.
 */
#include "Platform/ScriptRuntime/Text/TextFormatting.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Mirel::ScriptRuntime
{
namespace
{
constexpr const char* kFormatErrorMessage = "Input string was not in a correct format.";
constexpr const char* kIndexErrorMessage =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";

// A standard numeric format: a letter and at most two digits of precision. Anything else is a
// custom format, which the runtime does not have; kind 0 stands for both and for the empty format.
struct StandardFormat
{
    char kind = 0; // upper case
    bool lowerCase = false;
    int precision = -1; // -1: the kind's default
};

// Returns a kind only once the whole text has been accepted: "F2" gives 'F' with precision 2, "x8"
// gives 'X' in lower case with 8, and "F2a" leaves kind at 0.
StandardFormat ParseStandardFormat(std::string_view text)
{
    StandardFormat format;
    if (text.empty())
        return format;
    const char letter = text[0];
    const bool upper = letter >= 'A' && letter <= 'Z';
    const bool lower = letter >= 'a' && letter <= 'z';
    if ((!upper && !lower) || text.size() > 3)
        return format;
    int precision = -1;
    for (size_t i = 1; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return format;
        // The -1 that stands for "no precision" has to be replaced by 0 before the first digit is
        // added. For "D10" the value goes from -1 to 1 and then to 10.
        precision = (precision < 0 ? 0 : precision * 10) + (text[i] - '0');
    }
    format.kind = upper ? letter : char(letter - 'a' + 'A');
    format.lowerCase = lower;
    format.precision = precision;
    return format;
}

// A decimal number as the formats see it: value = 0.digits x 10^point, digits without leading
// zeros ("" for zero).
struct DecimalNumber
{
    bool negative = false;
    std::string digits;
    int point = 0;
};

// Every digit is kept, trailing zeros too: 1200 becomes "1200" with point 4. Zero keeps the
// default empty digits and carries no sign.
DecimalNumber FromInteger(bool negative, uint64_t magnitude)
{
    DecimalNumber number;
    if (magnitude == 0)
        return number;
    number.negative = negative;
    number.digits = std::to_string(magnitude);
    number.point = int(number.digits.size());
    return number;
}

// The value rounded to the given number of significant digits, trailing zeros removed.
DecimalNumber FromFloating(double value, int significantDigits)
{
    DecimalNumber number;
    number.negative = std::signbit(value);
    // Negative zero also ends here and loses its sign, so it is shown as "0".
    if (value == 0.0)
    {
        number.negative = false;
        return number;
    }
    char buffer[64];
    // Lets the C library round to the wanted digits, one before the point and the rest behind it.
    // The buffer leaves ample room for the 17 digits that are the largest number asked for here.
    std::snprintf(buffer, sizeof(buffer), "%.*e", significantDigits - 1, std::fabs(value));
    // d.ddddde[+-]xx
    const char* exponent = std::strchr(buffer, 'e');
    for (const char* c = buffer; c != exponent; ++c)
    {
        if (*c != '.')
            number.digits += *c;
    }
    // The printed form has one digit before the point, the stored form has none, hence the + 1.
    // 1234.5 prints as 1.2345...e+03 and becomes "12345" with point 4.
    number.point = std::atoi(exponent + 1) + 1;
    while (!number.digits.empty() && number.digits.back() == '0')
        number.digits.pop_back();
    return number;
}

// Keeps the first count digits, rounding half away from zero as the class library does.
void RoundToDigits(DecimalNumber& number, int count)
{
    // Nothing to drop. The digits stay as they are, including any trailing zeros of an integer.
    if (count >= int(number.digits.size()))
        return;
    // The cut lies at least one place above the first digit, so the value is below a tenth of the
    // last place shown and becomes zero.
    if (count < 0)
    {
        number.digits.clear();
        return;
    }
    // The first dropped digit alone decides. With count 0 that is the first digit itself: 0.6
    // without decimals has digits "6" and point 0, and becomes "1" with point 1.
    const bool up = number.digits[size_t(count)] >= '5';
    number.digits.resize(size_t(count));
    if (up)
    {
        int i = count - 1;
        // Carries through the nines. For 9.996 cut to three digits, "999" turns into "000"; the
        // carry then runs out in front, so a '1' is inserted and point goes from 1 to 2, which is
        // 10.
        while (i >= 0 && number.digits[size_t(i)] == '9')
            number.digits[size_t(i--)] = '0';
        if (i < 0)
        {
            number.digits.insert(number.digits.begin(), '1');
            ++number.point;
        }
        else
            ++number.digits[size_t(i)];
    }
    // Zeros that the cut or the carry left at the end are removed again. DigitAt supplies them
    // wherever a layout needs them.
    while (!number.digits.empty() && number.digits.back() == '0')
        number.digits.pop_back();
    if (number.digits.empty())
        number.point = 0;
}

// Positions outside the stored digits read as '0', on both sides. 0.05 has digits "5" and point
// -1, so its decimals are read at positions -1 and 0 and give "05".
char DigitAt(const DecimalNumber& number, int position)
{
    return position >= 0 && position < int(number.digits.size()) ? number.digits[size_t(position)] : '0';
}

// Expects digits alone, without sign or point. A comma goes in wherever a multiple of three digits
// is left: "1234567" gets one with 6 and one with 3 to go.
std::string GroupThousands(const std::string& integer)
{
    std::string grouped;
    const size_t length = integer.size();
    for (size_t i = 0; i < length; ++i)
    {
        if (i > 0 && (length - i) % 3 == 0)
            grouped += ',';
        grouped += integer[i];
    }
    return grouped;
}

// The digits in fixed-point form with the number of decimals.
std::string FixedText(DecimalNumber number, int decimals, bool grouped)
{
    // point + decimals is the number of digits that stay visible. The number is a by-value copy,
    // so rounding does not reach the caller, and point must be read after this line because a
    // carry may have raised it.
    RoundToDigits(number, number.point + decimals);
    std::string integer;
    for (int i = 0; i < number.point; ++i)
        integer += DigitAt(number, i);
    // Values below one have no digits in front of the point and still show a zero there.
    if (integer.empty())
        integer = "0";
    std::string text = grouped ? GroupThousands(integer) : integer;
    if (decimals > 0)
    {
        text += '.';
        for (int i = 0; i < decimals; ++i)
            text += DigitAt(number, number.point + i);
    }
    return text;
}

// d.ddd followed by the exponent: "E+006" for the scientific format (three digits at least),
// "E+06" in the general format (two).
std::string ScientificText(DecimalNumber number, int decimals, bool keepTrailingZeros, int exponentDigits,
                           char exponentLetter)
{
    // One digit stands in front of the point, so decimals + 1 are kept.
    RoundToDigits(number, decimals + 1);
    std::string text(1, DigitAt(number, 0));
    const int shown = keepTrailingZeros ? decimals : std::max(0, int(number.digits.size()) - 1);
    if (shown > 0)
    {
        text += '.';
        for (int i = 1; i <= shown; ++i)
            text += DigitAt(number, i);
    }
    // Taken after rounding, since a carry moves the exponent: 9.99 with one decimal becomes "1"
    // with point 2 and prints as 1.0E+001. Zero has exponent 0.
    const int exponent = number.digits.empty() ? 0 : number.point - 1;
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%c%c%0*d", exponentLetter, exponent < 0 ? '-' : '+', exponentDigits,
                  std::abs(exponent));
    return text + buffer;
}

// Returns the magnitude without its sign; callers add that through WithSign. The result has no
// trailing zeros behind the point.
std::string GeneralText(DecimalNumber number, int significantDigits, char exponentLetter)
{
    RoundToDigits(number, significantDigits);
    if (number.digits.empty())
        return "0";
    const int exponent = number.point - 1;
    // The exponent after rounding picks the layout. 0.0001 has exponent -4 and stays in fixed
    // form, 0.00001 becomes 1E-05, and 123456 with three digits has exponent 5 and becomes
    // 1.23E+05.
    if (exponent > -5 && exponent < significantDigits)
    {
        const int decimals = std::max(0, int(number.digits.size()) - number.point);
        return FixedText(number, decimals, false);
    }
    return ScientificText(number, significantDigits - 1, false, 2, exponentLetter);
}

// Looks at the finished text because rounding may have removed every nonzero digit: -0.001 with
// two decimals is "0.00".
std::string WithSign(const DecimalNumber& number, std::string text)
{
    if (!number.negative)
        return text;
    // A value that rounds to zero shows no sign.
    if (text.find_first_of("123456789") == std::string::npos)
        return text;
    return "-" + text;
}

// The formats that integers and floating-point values share; general is the caller's.
bool FormatCommon(const DecimalNumber& number, const StandardFormat& format, std::string& out)
{
    switch (format.kind)
    {
    case 'F':
        out = WithSign(number, FixedText(number, format.precision < 0 ? 2 : format.precision, false));
        return true;
    case 'N':
        out = WithSign(number, FixedText(number, format.precision < 0 ? 2 : format.precision, true));
        return true;
    case 'E':
        out = WithSign(number, ScientificText(number, format.precision < 0 ? 6 : format.precision, true, 3,
                                              format.lowerCase ? 'e' : 'E'));
        return true;
    case 'P':
    {
        DecimalNumber percent = number;
        // Moving the point by two multiplies by 100 without arithmetic error: 0.125 shows as
        // "12.50 %". Zero is left out, as a point of 2 would make FixedText write "00".
        if (!percent.digits.empty())
            percent.point += 2;
        out = WithSign(number, FixedText(percent, format.precision < 0 ? 2 : format.precision, true) + " %");
        return true;
    }
    case 'C':
    {
        // The invariant culture's currency sign, in front, negatives in parentheses.
        const std::string text = "\u00a4" + FixedText(number, format.precision < 0 ? 2 : format.precision, true);
        // The parentheses follow the same rule as the minus sign in WithSign: a negative value
        // that rounds to zero is shown without them.
        const bool shownNegative = number.negative && text.find_first_of("123456789") != std::string::npos;
        out = shownNegative ? "(" + text + ")" : text;
        return true;
    }
    default:
        return false;
    }
}

// Takes the value twice: sign and magnitude for the decimal forms, and the raw bits for
// hexadecimal. A format that is not recognised ends in the plain decimal text at the bottom.
std::string FormatInteger(bool negative, uint64_t magnitude, uint64_t bits, int byteWidth, std::string_view text)
{
    const StandardFormat format = ParseStandardFormat(text);
    const DecimalNumber number = FromInteger(negative, magnitude);
    std::string out;
    switch (format.kind)
    {
    case 'D':
    {
        std::string digits = std::to_string(magnitude);
        // The precision counts digits and not the sign, which is why zeros go in before the minus:
        // -5 with "D3" is "-005".
        if (int(digits.size()) < format.precision)
            digits.insert(0, size_t(format.precision) - digits.size(), '0');
        return negative ? "-" + digits : digits;
    }
    case 'X':
    {
        // A negative value was sign-extended to 64 bits, so the upper part is cut off: the sbyte
        // -1 gives "FF" and not sixteen digits. Width 8 is skipped because a shift by 64 bits is
        // undefined.
        if (byteWidth < 8)
            bits &= (uint64_t{1} << (byteWidth * 8)) - 1;
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), format.lowerCase ? "%llx" : "%llX", static_cast<unsigned long long>(bits));
        std::string digits = buffer;
        if (int(digits.size()) < format.precision)
            digits.insert(0, size_t(format.precision) - digits.size(), '0');
        return digits;
    }
    case 'G':
        // A precision matters only if the number has more digits than that: 12345 with "G2"
        // becomes "1.2E+04", while "G8" leaves it as 12345.
        if (format.precision > 0 && int(number.digits.size()) > format.precision)
            return WithSign(number, GeneralText(number, format.precision, format.lowerCase ? 'e' : 'E'));
        break;
    default:
        if (FormatCommon(number, format, out))
            return out;
        break;
    }
    return negative ? "-" + std::to_string(magnitude) : std::to_string(magnitude);
}

std::string FormatFloating(double value, bool isSingle, std::string_view text)
{
    // NaN and the infinities are settled first whatever the format, because the text that
    // FromFloating takes apart has no digits or exponent for them.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    const StandardFormat format = ParseStandardFormat(text);
    // Few enough digits to hide the binary representation error: the float 0.1 prints as 0.1,
    // although its exact value differs from that.
    const int defaultDigits = isSingle ? 7 : 15;
    if (format.kind == 'R')
    {
        // The default digits when they read back to the same value, else enough that they do.
        DecimalNumber number = FromFloating(value, defaultDigits);
        const std::string shortText = GeneralText(number, defaultDigits, 'E');
        const double back = std::strtod(shortText.c_str(), nullptr);
        // The short text carries no sign, so it is compared with the absolute value. A float is
        // compared as a float, since the double read back from seven digits seldom equals the
        // widened one.
        const bool same = isSingle ? float(back) == float(std::fabs(value)) : back == std::fabs(value);
        if (!same)
        {
            // Nine digits are enough to identify any float and seventeen any double. One third as
            // a double fails with 15 digits and is printed as 0.33333333333333331.
            const int roundTripDigits = isSingle ? 9 : 17;
            number = FromFloating(value, roundTripDigits);
            return WithSign(number, GeneralText(number, roundTripDigits, 'E'));
        }
        return WithSign(number, shortText);
    }
    if (format.kind == 'G' || format.kind == 0 || format.kind == 'D' || format.kind == 'X')
    {
        const int digits = format.kind == 'G' && format.precision > 0 ? format.precision : defaultDigits;
        const DecimalNumber number = FromFloating(value, std::min(digits, defaultDigits));
        return WithSign(number, GeneralText(number, digits, format.kind == 'G' && format.lowerCase ? 'e' : 'E'));
    }
    // The shared formats start from the default digits and not from the exact binary value, which
    // decides ties: 2.675 is stored slightly too low, but is "2675" here and shows as 2.68 with
    // "F2".
    const DecimalNumber number = FromFloating(value, defaultDigits);
    std::string out;
    if (FormatCommon(number, format, out))
        return out;
    return WithSign(number, GeneralText(number, defaultDigits, 'E'));
}

// Copying the bytes out avoids any demand on the alignment or declared type of the memory behind
// data. T must have the size of the boxed value.
template <class T>
T ReadValue(const void* data)
{
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

std::string FormatSigned(int64_t value, int byteWidth, std::string_view format)
{
    // Negating the smallest int64_t would overflow, while unsigned subtraction wraps as defined
    // and gives its magnitude, 9223372036854775808.
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    return FormatInteger(value < 0, magnitude, uint64_t(value), byteWidth, format);
}

std::string FormatUnsigned(uint64_t value, int byteWidth, std::string_view format)
{
    // The value serves as both magnitude and bits, as there is no sign to separate.
    return FormatInteger(false, value, value, byteWidth, format);
}

// "D" and "X" show the number; any other format, the empty one included, shows the name, or the
// decimal value if the lookup finds none.
bool FormatEnumValue(const RuntimeClass* klass, const void* data, std::string_view text, std::string& out)
{
    const int64_t value = RuntimeApiEnumReadValue(klass, data);
    RuntimeClass* underlying = RuntimeApiClassGetElementClass(const_cast<RuntimeClass*>(klass));
    const int width = underlying != nullptr ? RuntimeApiClassGetValueSize(underlying) : 4;
    const StandardFormat format = ParseStandardFormat(text);
    if (format.kind == 'D')
    {
        out = FormatSigned(value, width, text);
        return true;
    }
    if (format.kind == 'X')
    {
        // Always the underlying type's full width.
        out = FormatInteger(false, 0, uint64_t(value), width, format.lowerCase ? "x" + std::to_string(width * 2)
                                                                                 : "X" + std::to_string(width * 2));
        return true;
    }
    if (const char* name = RuntimeApiEnumGetNameOfValue(klass, value))
        out = name;
    else
        out = std::to_string(value);
    return true;
}

void AppendChar16(std::string& out, char16_t unit)
{
    // A single UTF-16 unit takes at most three bytes in UTF-8.
    char buffer[4];
    out.append(buffer, ConvertUTF16ToUTF8(&unit, 1, buffer));
}

// Code points, which is what alignment pads to (surrogate pairs aside).
size_t TextWidth(const std::string& text)
{
    size_t width = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted. "é" takes two bytes but
    // counts as one, so it is padded like a plain letter.
    for (const char c : text)
        width += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    return width;
}

[[noreturn]] void RaiseFormatError()
{
    Raise<System::FormatException>("%s", kFormatErrorMessage);
}

// Null becomes empty text. The item's format reaches the types that FormatBoxedValue handles; for
// other objects it is ignored and ToString decides.
std::string ArgumentText(System::Object* argument, std::string_view format)
{
    if (argument == nullptr)
        return std::string();
    std::string text;
    if (FormatBoxedValue(argument, format, text))
        return text;
    return ToUTF8(argument->ToString().Get());
}
} // namespace

// Returns false and leaves out untouched for null, reference types and value types not listed
// here, so the caller can fall back to another text. Boolean and char values ignore the format.
bool FormatBoxedValue(System::Object* value, std::string_view format, std::string& out)
{
    if (value == nullptr)
        return false;
    const RuntimeClass* klass = value->GetRuntimeClass();
    if (!klass->isValueType)
        return false;
    const void* data = RuntimeApiObjectUnbox(value);
    const CoreClasses& core = GetCoreClasses();
    // Enums leave here, before the class comparisons, because they are written by name.
    if (klass->isEnum)
        return FormatEnumValue(klass, data, format, out);
    // Read as a byte, so any nonzero value counts as true; a C++ bool holding something other than
    // 0 or 1 would be undefined.
    if (klass == core.boolean)
        out = ReadValue<uint8_t>(data) != 0 ? "True" : "False";
    else if (klass == core.charClass)
    {
        out.clear();
        AppendChar16(out, ReadValue<char16_t>(data));
    }
    else if (klass == core.sbyte)
        out = FormatSigned(ReadValue<int8_t>(data), 1, format);
    else if (klass == core.byte)
        out = FormatUnsigned(ReadValue<uint8_t>(data), 1, format);
    else if (klass == core.int16)
        out = FormatSigned(ReadValue<int16_t>(data), 2, format);
    else if (klass == core.uint16)
        out = FormatUnsigned(ReadValue<uint16_t>(data), 2, format);
    else if (klass == core.int32)
        out = FormatSigned(ReadValue<int32_t>(data), 4, format);
    else if (klass == core.uint32)
        out = FormatUnsigned(ReadValue<uint32_t>(data), 4, format);
    else if (klass == core.int64)
        out = FormatSigned(ReadValue<int64_t>(data), 8, format);
    else if (klass == core.uint64)
        out = FormatUnsigned(ReadValue<uint64_t>(data), 8, format);
    else if (klass == core.intPtr)
        out = FormatSigned(ReadValue<int64_t>(data), 8, format);
    else if (klass == core.single)
        out = FormatFloating(double(ReadValue<float>(data)), true, format);
    else if (klass == core.doubleClass)
        out = FormatFloating(ReadValue<double>(data), false, format);
    else
        return false;
    return true;
}

// Alternates between copying literal text and expanding one item until the format is used up.
// Malformed text and an index out of range raise FormatException, so no partly filled result is
// returned.
Ref<System::String> FormatComposite(const System::String* format, ObjectArray* arguments)
{
    if (format == nullptr)
        Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: %s", "format");
    if (arguments == nullptr)
        Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: %s", "args");
    // Scanning byte by byte works in UTF-8, since braces, digits and the other marks are ASCII and
    // never occur inside a longer sequence.
    const std::string text = format->ToUTF8();
    const size_t length = text.size();
    std::string out;
    out.reserve(length + 16);
    size_t pos = 0;
    while (true)
    {
        // Literal text up to the next item.
        while (pos < length)
        {
            const char c = text[pos++];
            if (c == '}')
            {
                // A closing brace in literal text must be doubled, and the pair yields one. A
                // single one has no item to close and is an error.
                if (pos < length && text[pos] == '}')
                    ++pos;
                else
                    RaiseFormatError();
            }
            else if (c == '{')
            {
                if (pos < length && text[pos] == '{')
                    ++pos;
                else
                {
                    // Steps back onto the brace, so that pos == length below means the end of the
                    // format and nothing else. A lone '{' as the last character thus still enters
                    // the item part and is refused there.
                    --pos;
                    break;
                }
            }
            out += c;
        }
        if (pos == length)
            break;

        // "{" index ["," alignment] [":" format] "}"
        ++pos;
        if (pos == length || text[pos] < '0' || text[pos] > '9')
            RaiseFormatError();
        int64_t index = 0;
        do
        {
            index = index * 10 + (text[pos] - '0');
            // Each step checks for the end before the loop condition reads text[pos]. An item
            // cannot end in its index, since the closing brace is still due.
            if (++pos == length)
                RaiseFormatError();
        } while (text[pos] >= '0' && text[pos] <= '9' && index < 1000000);
        // No sign is accepted above, so index cannot be negative and this one test makes the later
        // access and its cast to int32_t valid.
        if (index >= arguments->GetLength())
            Raise<System::FormatException>("%s", kIndexErrorMessage);
        while (pos < length && text[pos] == ' ')
            ++pos;
        bool leftAligned = false;
        int64_t width = 0;
        if (pos < length && text[pos] == ',')
        {
            ++pos;
            while (pos < length && text[pos] == ' ')
                ++pos;
            if (pos == length)
                RaiseFormatError();
            if (text[pos] == '-')
            {
                leftAligned = true;
                if (++pos == length)
                    RaiseFormatError();
            }
            if (text[pos] < '0' || text[pos] > '9')
                RaiseFormatError();
            do
            {
                width = width * 10 + (text[pos] - '0');
                if (++pos == length)
                    RaiseFormatError();
            } while (text[pos] >= '0' && text[pos] <= '9' && width < 1000000);
        }
        while (pos < length && text[pos] == ' ')
            ++pos;
        std::string itemFormat;
        if (pos < length && text[pos] == ':')
        {
            ++pos;
            while (true)
            {
                if (pos == length)
                    RaiseFormatError();
                const char c = text[pos++];
                if (c == '{')
                {
                    if (pos < length && text[pos] == '{')
                        ++pos;
                    else
                        RaiseFormatError();
                }
                else if (c == '}')
                {
                    // A doubled brace belongs to the item's format. In "{0:D2}}}" the first two
                    // close nothing, so the format is "D2}", which is no standard format, and 5
                    // shows as "5".
                    if (pos < length && text[pos] == '}')
                        ++pos;
                    else
                    {
                        // Leaves pos on the closing brace, where an item without a format also
                        // stands, so one check below serves both.
                        --pos;
                        break;
                    }
                }
                itemFormat += c;
            }
        }
        if (pos == length || text[pos] != '}')
            RaiseFormatError();
        ++pos;

        const std::string argument = ArgumentText((*arguments)[int32_t(index)].GetObject(), itemFormat);
        const size_t argumentWidth = TextWidth(argument);
        // Compared before subtracting, because the unsigned difference would wrap for text wider
        // than its field. Such text is written in full and not cut.
        const size_t padding = size_t(width) > argumentWidth ? size_t(width) - argumentWidth : 0;
        // A positive alignment pads on the left: "{0,6:F1}" with 3.14159 gives "3.1" behind three
        // spaces. With -6 the spaces follow it.
        if (!leftAligned)
            out.append(padding, ' ');
        out += argument;
        if (leftAligned)
            out.append(padding, ' ');
    }
    return System::String::New(out.c_str(), out.size());
}

// Formats with the empty format, so a boxed number gives the same text here as through "{0}".
Ref<System::String> BoxedValue::ToString()
{
    std::string text;
    if (FormatBoxedValue(this, std::string_view(), text))
        return System::String::New(text.c_str(), text.size());
    // Other value types show their class, as System.ValueType does.
    return System::Object::ToString();
}

} // namespace Mirel::ScriptRuntime
