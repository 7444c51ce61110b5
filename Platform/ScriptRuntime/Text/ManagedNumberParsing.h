#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>
#include <string_view>

// Reading numbers from text the way the class library's Parse methods do in the invariant culture,
// the only culture this runtime has (the current culture is the invariant one): "." is the decimal
// point, "," the group separator, "-" and "+" the signs, "Infinity", "-Infinity" and "NaN" the
// symbols. Digits are converted by std::from_chars, so a plain number reads back to exactly the
// value from_chars gives. Every script layer parses numbers through here. Any attached thread.
namespace System::Globalization
{

// Which parts a number text may have. Hexadecimal, currency, parentheses and trailing signs are
// not read here: a style that asks for one raises NotSupportedException.
enum class NumberStyles : int32_t
{
    None = 0,
    AllowLeadingWhite = 1,
    AllowTrailingWhite = 2,
    AllowLeadingSign = 4,
    AllowTrailingSign = 8,
    AllowParentheses = 16,
    AllowDecimalPoint = 32,
    AllowThousands = 64,
    AllowExponent = 128,
    AllowCurrencySymbol = 256,
    AllowHexSpecifier = 512,
    Integer = 7,
    HexNumber = 515,
    Number = 111,
    Float = 167,
    Currency = 383,
    Any = 511,
};
MIREL_ENUM(NumberStyles, "System.Globalization", "NumberStyles")
MIREL_ENUM_VALUES(NumberStyles, {"None", NumberStyles::None}, {"AllowLeadingWhite", NumberStyles::AllowLeadingWhite},
                  {"AllowTrailingWhite", NumberStyles::AllowTrailingWhite},
                  {"AllowLeadingSign", NumberStyles::AllowLeadingSign},
                  {"AllowTrailingSign", NumberStyles::AllowTrailingSign},
                  {"AllowParentheses", NumberStyles::AllowParentheses},
                  {"AllowDecimalPoint", NumberStyles::AllowDecimalPoint},
                  {"AllowThousands", NumberStyles::AllowThousands}, {"AllowExponent", NumberStyles::AllowExponent},
                  {"AllowCurrencySymbol", NumberStyles::AllowCurrencySymbol},
                  {"AllowHexSpecifier", NumberStyles::AllowHexSpecifier}, {"Integer", NumberStyles::Integer},
                  {"HexNumber", NumberStyles::HexNumber}, {"Number", NumberStyles::Number},
                  {"Float", NumberStyles::Float}, {"Currency", NumberStyles::Currency}, {"Any", NumberStyles::Any})

constexpr NumberStyles operator|(NumberStyles a, NumberStyles b)
{
    return NumberStyles(int32_t(a) | int32_t(b));
}

// The invariant culture: one object for the process, also returned as the current culture. It
// carries its name (the empty text) and nothing else; parsing reads its fixed symbols.
class CultureInfo final : public Object
{
    MIREL_CLASS(CultureInfo, Object, "System.Globalization", "CultureInfo")

    static Ref<CultureInfo> get_InvariantCulture();
    static Ref<CultureInfo> get_CurrentCulture() { return get_InvariantCulture(); }
    Ref<String> get_Name() { return m_name; }
    MIREL_METHOD(get_InvariantCulture)
    MIREL_METHOD(get_CurrentCulture)
    MIREL_METHOD(get_Name)

    MIREL_FIELD_F(Ref<String>, m_name, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<CultureInfo>, s_Invariant, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace System::Globalization

namespace Mirel::ScriptRuntime
{

enum class NumberParseStatus
{
    Ok,
    Format,   // not a number of the style
    Overflow, // a number, outside the type's range
};

// The text's value: Format leaves value untouched, Overflow too. A double smaller than the least
// subnormal reads as a zero of its sign, as the class library's does; one beyond the largest
// finite double overflows.
NumberParseStatus ParseDoubleText(std::u16string_view text, System::Globalization::NumberStyles styles, double& value);
// A float overflows when the double it reads as is finite and the nearest float is not.
NumberParseStatus ParseSingleText(std::u16string_view text, System::Globalization::NumberStyles styles, float& value);
// Whole numbers only: white space, a leading sign and group separators as the style allows; a style
// with a decimal point or an exponent raises NotSupportedException.
NumberParseStatus ParseInt32Text(std::u16string_view text, System::Globalization::NumberStyles styles, int32_t& value);

// Single.Parse, Double.Parse and Int32.Parse with a style and the invariant culture: a null text
// raises ArgumentNullException, a text that is not a number FormatException, one outside the range
// OverflowException.
float ParseSingle(const System::String* text, System::Globalization::NumberStyles styles);
double ParseDouble(const System::String* text, System::Globalization::NumberStyles styles);
int32_t ParseInt32(const System::String* text, System::Globalization::NumberStyles styles);

} // namespace Mirel::ScriptRuntime
