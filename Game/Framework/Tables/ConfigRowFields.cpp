/*
 * Turns the text of a CSV record's fields into strings, numbers and booleans. The readers fetch
 * the text through FieldText, where null stands for a column without text, and pass it on to the
 * Parse functions, which each decide what null means: ParseInt and ParseBool answer 0 or false,
 * while ParseDecimal raises. Readers taking a C string and those taking a managed name share these
 * helpers, so both give the same results.
 */
#include "Game/Framework/Tables/ConfigRowFields.h"

#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"

#include <cstring>
#include <string>
#include <string_view>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using System::Globalization::NumberStyles;

namespace
{
std::u16string_view View(const System::String* text)
{
    return {text->GetChars(), static_cast<size_t>(text->GetLength())};
}

// Lengths are compared first, so "yes " or "ye" never matches "yes". The cast through unsigned
// char keeps a byte above 127 from being sign-extended into a different UTF-16 unit.
bool SameText(const System::String* text, const char* ascii)
{
    const size_t length = std::strlen(ascii);
    if (static_cast<size_t>(text->GetLength()) != length)
        return false;
    const char16_t* units = text->GetChars();
    for (size_t i = 0; i < length; ++i)
        if (units[i] != static_cast<char16_t>(static_cast<unsigned char>(ascii[i])))
            return false;
    return true;
}

// A comma is always the decimal point (the tables are written by hand in many locales), and one
// trailing "%" makes the value hundredths; the rest is the invariant parser's.
template <typename Number, typename Parse>
bool ParseDecimal(const System::String* text, Number& value, Number percent, Parse parse)
{
    if (text == nullptr)
        SR::ThrowNullReference();
    // Works on a copy, because the edits below must not reach the managed string.
    std::u16string digits(View(text));
    Number factor = 1;
    // Only the very last unit is tested: "12,5%" becomes "12.5" times 0.01, so 0.125, but "5% "
    // keeps its sign and fails in the parser.
    if (!digits.empty() && digits.back() == u'%')
    {
        digits.pop_back();
        factor = percent;
    }
    // Commas are replaced wherever they stand, so "1,234" reads as 1.234, and "1,234.5" ends up
    // with two points and fails.
    for (char16_t& unit : digits)
        if (unit == u',')
            unit = u'.';
    Number parsed = 0;
    if (parse(std::u16string_view(digits), NumberStyles::Float, parsed) != SR::NumberParseStatus::Ok)
    {
        value = 0;
        return false;
    }
    value = factor * parsed;
    return true;
}

// An ordinal, case-sensitive search: "price" does not find "Price". memcmp counts bytes, hence the
// factor for two-byte units.
bool HasHeader(const Ref<Tarnwell::CsvReader>& reader, const System::String* name)
{
    Ref<Tarnwell::CsvReader::NameList> headers = reader->get_Headers();
    const int32_t count = headers->Count();
    for (int32_t i = 0; i < count; ++i)
    {
        const System::String* header = (*headers)[i].Get();
        if (header->GetLength() == name->GetLength() &&
            std::memcmp(header->GetChars(), name->GetChars(), sizeof(char16_t) * size_t(name->GetLength())) == 0)
            return true;
    }
    return false;
}

Ref<System::String> FieldText(const Ref<Tarnwell::CsvReader>& reader, const char* name)
{
    return reader->FindField(name);
}

Ref<System::String> FieldText(const Ref<Tarnwell::CsvReader>& reader, Ref<System::String> name)
{
    return reader->FindField(name);
}

// The type of Name picks the FieldText overload. The value is overwritten even when the text is
// null.
template <typename Name>
bool GetText(const Ref<Tarnwell::CsvReader>& reader, Name name, Ref<System::String>& value)
{
    value = FieldText(reader, name);
    return !value.IsNull();
}
} // namespace

// Zeroing the value first covers both failing returns. Unlike the decimal conversions, this one
// has no percent or comma handling, so "5%" and "12,5" both give 0 and false.
bool ConfigRowFields::ParseInt(const System::String* text, int32_t& value)
{
    value = 0;
    if (text == nullptr)
        return false;
    int32_t parsed = 0;
    if (SR::ParseInt32Text(View(text), NumberStyles::Integer, parsed) != SR::NumberParseStatus::Ok)
        return false;
    value = parsed;
    return true;
}

bool ConfigRowFields::ParseBool(const System::String* text)
{
    if (text == nullptr)
        return false;
    for (const char* truth : kTrueTexts)
        if (SameText(text, truth))
            return true;
    return false;
}

bool ConfigRowFields::ParseFloat(const System::String* text, float& value)
{
    return ParseDecimal<float>(text, value, 0.01f, SR::ParseSingleText);
}

bool ConfigRowFields::ParseDouble(const System::String* text, double& value)
{
    return ParseDecimal<double>(text, value, 0.01, SR::ParseDoubleText);
}

bool ConfigRowFields::TryGetText(Reader reader, const char* name, Text& value)
{
    return GetText(reader, name, value);
}

bool ConfigRowFields::TryGetInt(Reader reader, const char* name, int32_t& value)
{
    return ParseInt(FieldText(reader, name).Get(), value);
}

bool ConfigRowFields::TryGetBool(Reader reader, const char* name, bool& value)
{
    // An absent column and an unknown word both end as false here, and the return value does not
    // tell them apart.
    value = ParseBool(FieldText(reader, name).Get());
    return true;
}

bool ConfigRowFields::TryGetFloat(Reader reader, const char* name, float& value)
{
    return ParseFloat(FieldText(reader, name).Get(), value);
}

bool ConfigRowFields::TryGetDouble(Reader reader, const char* name, double& value)
{
    return ParseDouble(FieldText(reader, name).Get(), value);
}

bool ConfigRowFields::TryGetDoubleOrDefault(Reader reader, const char* name, double& value, double fallback)
{
    // The header search compares managed strings, so the name is converted once here and the other
    // overload does the work.
    return TryGetDoubleOrDefault(reader, Text(System::String::New(name)), value, fallback);
}

bool ConfigRowFields::TryGetText(Reader reader, Text name, Text& value)
{
    return GetText(reader, name, value);
}

bool ConfigRowFields::TryGetInt(Reader reader, Text name, int32_t& value)
{
    return ParseInt(FieldText(reader, name).Get(), value);
}

bool ConfigRowFields::TryGetBool(Reader reader, Text name, bool& value)
{
    value = ParseBool(FieldText(reader, name).Get());
    return true;
}

bool ConfigRowFields::TryGetFloat(Reader reader, Text name, float& value)
{
    return ParseFloat(FieldText(reader, name).Get(), value);
}

bool ConfigRowFields::TryGetDouble(Reader reader, Text name, double& value)
{
    return ParseDouble(FieldText(reader, name).Get(), value);
}

bool ConfigRowFields::TryGetDoubleOrDefault(Reader reader, Text name, double& value, double fallback)
{
    if (name.IsNull())
        SR::Raise<System::ArgumentNullException>("name");
    // The header is checked first because a missing column would otherwise reach ParseDecimal as
    // null and raise. With a fallback of 1.0, no column gives 1.0 and false, "abc" gives 0 and
    // false, and "50%" gives 0.5 and true. False therefore does not mean that the fallback was
    // used.
    if (!HasHeader(reader, name.Get()))
    {
        value = fallback;
        return false;
    }
    return TryGetDouble(reader, name, value);
}

} // namespace Game
