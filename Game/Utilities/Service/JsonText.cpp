/*
 * Turns JSON text into a tree of runtime objects, and such a tree back into JSON text. Reading is
 * recursive descent: Parse asks NextToken what comes next, ValueByToken picks the reader for it,
 * and the object and array readers call back for their members. They all share one position, and
 * NextToken consumes some tokens but only looks at others, so each reader depends on where it
 * stopped. For writing, WriteValue picks a form by the object's class and WriteCollection calls it
 * again for the elements, all into one builder. Parser and writer hold the state of one text, so
 * each entry call makes its own.
 */
#include "Game/Utilities/Service/JsonText.h"

#include "Game/Utilities/Codecs/JsonEscapes.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/CoreClasses.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/RuntimeTypes.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"
#include "Platform/ScriptRuntime/Text/TextFormatting.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using System::Globalization::NumberStyles;

namespace
{
// The runtime's Unicode white space test.
bool IsWhiteSpace(char16_t c)
{
    if (c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u0085' || c == u'\u00A0')
        return true;
    // No other white space lies below U+1680, so ordinary letters leave here without the longer
    // test.
    if (c < u'\u1680')
        return false;
    return c == u'\u1680' || (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' || c == u'\u2029' || c == u'\u202F' ||
           c == u'\u205F' || c == u'\u3000';
}

// A bare word (a number or a literal name) ends where a token of valid JSON may begin.
bool IsBreak(char16_t c)
{
    // In [12,3] the word 12 stops at the comma. A quote or an opening bracket ends a word too,
    // even with no separator before it.
    return IsWhiteSpace(c) || std::u16string_view(u",}]:{[\"").find(c) != std::u16string_view::npos;
}

// Gives 0 to 15 for a digit in either letter case, and -1 for any other character.
int32_t HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// A hexadecimal number as the hex-number style reads it: white space around, at least one digit.
bool TryParseHex(const char16_t (&units)[4], int32_t& value)
{
    // Only the ends are trimmed: a space, 1, F and a space give 31, while a space between two
    // digits fails below.
    auto white = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    int begin = 0;
    int end = 4;
    while (begin < end && white(units[begin]))
        ++begin;
    while (end > begin && white(units[end - 1]))
        --end;
    if (begin == end)
        return false;
    value = 0;
    for (int i = begin; i < end; ++i)
    {
        const int32_t digit = HexDigit(units[i]);
        if (digit < 0)
            return false;
        // 00e9 runs through 0, 0, 14 and 233. Four digits reach 65535 at most, so value cannot
        // overflow.
        value = value * 16 + digit;
    }
    return true;
}

// A signed 64-bit decimal integer with an optional leading sign; false for anything else, a
// value out of range included.
bool TryParseInt64(std::u16string_view text, int64_t& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // Empty text and a lone sign both end here, since neither has a digit.
    if (i == text.size())
        return false;
    // Gathered as a negative number, whose range is one wider.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t result = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        const int digit = text[i] - u'0';
        // Tested before the multiplication, which could otherwise overflow. For digit 8 the bound
        // is -922337203685477580, so a result equal to it passes and becomes exactly kMin; for
        // digit 9 the division gives -922337203685477579 and the same result is refused.
        if (result < (kMin + digit) / 10)
            return false;
        result = result * 10 - digit;
    }
    // 9223372036854775808 without a minus also arrives at kMin, and its negation does not fit in
    // 64 bits.
    if (!negative && result == kMin)
        return false;
    value = negative ? result : -result;
    return true;
}

// A view of the string's own characters, not a copy. It reads through the reference, so the text
// must not be null.
std::u16string_view Units(const Ref<System::String>& text)
{
    return std::u16string_view(text->GetChars(), static_cast<size_t>(text->m_Length));
}

// Compares the exact class: a boxed int32_t does not pass for an int64_t, so each width needs its
// own test.
template <class T>
bool IsBoxed(const System::Object* value)
{
    return value->GetRuntimeClass() == SR::ManagedTypeTraits<T>::Class();
}

// The caller checks the class with IsBoxed first, because the storage is read as T without a test.
template <class T>
T Unboxed(System::Object* value)
{
    return *static_cast<const T*>(SR::RuntimeApiObjectUnbox(value));
}

// One element of a one-dimensional array, boxed when the elements are values.
Ref<System::Object> ElementAt(System::Array* array, int32_t index)
{
    const SR::RuntimeClass* element = array->GetRuntimeClass()->elementClass;
    char* data = static_cast<char*>(array->GetData());
    // Reference elements are stored as pointers and come back as they are, without a box.
    if (!element->isValueType)
        return reinterpret_cast<Ref<System::Object>*>(data)[index];
    // Values lie valueSize bytes apart: with four-byte elements, index 3 starts 12 bytes in. The
    // index is not checked here, so callers keep it below the count.
    return Ref<System::Object>(
        SR::RuntimeApiObjectBox(const_cast<SR::RuntimeClass*>(element), data + size_t(index) * element->valueSize));
}

// A field of a core collection read through its field record: one layout serves every instance of
// the list or the dictionary, but the object is not of the one instantiation C++ could name.
template <class T>
T FieldOf(System::Object* object, const char* name)
{
    // Without a field of that name the zero value comes back and nothing is raised, so the names
    // passed in must match the fields of the core classes.
    T result{};
    if (const SR::FieldRecord* field = SR::RuntimeApiClassGetFieldFromName(object->GetRuntimeClass(), name))
        std::memcpy(static_cast<void*>(&result), reinterpret_cast<const char*>(object) + SR::RuntimeApiFieldGetOffset(field),
                    sizeof(T));
    return result;
}

// Compares generic definitions, so a list matches whatever its element type is. A class derived
// from the list does not match and is written through its interface instead.
bool IsInstanceOf(const System::Object* value, SR::RuntimeClass* definition)
{
    return definition != nullptr && value->GetRuntimeClass()->genericDefinition == definition;
}

// The general format with the shorter precision when its text reads back as the same value, else
// with the longer: exponent notation (capital E, signed, two digits at least) for large and small
// magnitudes, no trailing zeros. The C library's %G is that format.
template <class T>
std::string RoundTripText(T value, int shortDigits, int longDigits)
{
    // The longest result has a sign, 17 digits, a point and an exponent such as E-308, 24
    // characters in all, so it fits with its terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%.*G", shortDigits, static_cast<double>(value));
    // The double 0.1 prints as 0.1 with 15 digits and reads back equal. The double sum of 0.1 and
    // 0.2 prints as 0.3, which reads back as another value, so it is printed again with 17 digits
    // as 0.30000000000000004.
    if (static_cast<T>(std::strtod(text, nullptr)) != value)
        std::snprintf(text, sizeof text, "%.*G", longDigits, static_cast<double>(value));
    return text;
}
} // namespace

// --- Reader --------------------------------------------------------------------------------

bool JsonTextParser::AtEnd() const
{
    return position >= json->m_Length;
}

// The end of the text cannot be turned into a character.
char16_t JsonTextParser::Peek() const
{
    if (AtEnd())
        SR::Raise<System::OverflowException>("Value was either too large or too small for a character.");
    return json->GetChars()[position];
}

// At the end of the text Peek raises before position has moved.
char16_t JsonTextParser::Next()
{
    const char16_t c = Peek();
    ++position;
    return c;
}

// Does nothing at the end, so a skip cannot carry position past the text.
void JsonTextParser::Skip()
{
    if (!AtEnd())
        ++position;
}

// Peeks first, so a skip asked for at the very end raises while one that reaches the end does not.
void JsonTextParser::SkipWhiteSpace()
{
    for (;;)
    {
        if (!IsWhiteSpace(Peek()))
            return;
        Skip();
        if (AtEnd())
            return;
    }
}

// Position stays on an opening bracket, a quote, a colon or the first character of a number,
// because whoever handles that token steps over it or reads it. Closing brackets, commas and bare
// words are consumed, as nothing more is to be read from them.
JsonTextParser::Token JsonTextParser::NextToken()
{
    SkipWhiteSpace();
    // Reached when white space ran up to the end. If no character was left to begin with,
    // SkipWhiteSpace has already raised.
    if (AtEnd())
        return Token::None;
    switch (Peek())
    {
    case u'{':
        return Token::ObjectOpen;
    case u'}':
        Skip();
        return Token::ObjectClose;
    case u'[':
        return Token::ArrayOpen;
    case u']':
        Skip();
        return Token::ArrayClose;
    case u',':
        Skip();
        return Token::Comma;
    case u'"':
        return Token::String;
    case u':':
        return Token::Colon;
    default:
        break;
    }
    const char16_t c = Peek();
    // The first character alone decides, and ParseNumber judges the rest. A plus does not start a
    // number here, so +5 is read as a bare word and gives None.
    if (c == u'-' || (c >= u'0' && c <= u'9'))
        return Token::Number;
    // Words are compared whole and with their case, so True and nullx both give None.
    const std::u16string_view word = Units(NextWord());
    if (word == u"false")
        return Token::False;
    if (word == u"true")
        return Token::True;
    if (word == u"null")
        return Token::Null;
    return Token::None;
}

Ref<System::String> JsonTextParser::NextWord()
{
    const int32_t start = position;
    while (!IsBreak(Peek()))
    {
        Skip();
        // Peek raises at the end, so the end is tested after each step: a text of just 42 must
        // still come out as a word.
        if (AtEnd())
            break;
    }
    return System::String::NewUTF16(json->GetChars() + start, position - start);
}

Ref<System::Object> JsonTextParser::Parse()
{
    // Reads one value and does not look at the text behind it. The flag overrides whatever was
    // built, so a failure deep inside makes the whole result null, not a tree with a gap in it.
    Ref<System::Object> value = ValueByToken(NextToken());
    return failed ? nullptr : value;
}

// Tokens that stand for no value give null and consume nothing more.
Ref<System::Object> JsonTextParser::ValueByToken(Token token)
{
    switch (token)
    {
    case Token::ObjectOpen:
        return ParseNested(true);
    case Token::ArrayOpen:
        return ParseNested(false);
    case Token::String:
        return Ref<System::Object>(ParseString().GetObject());
    case Token::Number:
        return ParseNumber();
    case Token::True:
        return Ref<System::Object>(SR::BoxResult(true));
    case Token::False:
        return Ref<System::Object>(SR::BoxResult(false));
    default:
        return nullptr;
    }
}

Ref<System::Object> JsonTextParser::ParseNested(bool isObject)
{
    // Each nested container is a further recursive call, so this bounds the use of the call stack.
    // depth counts the containers now open: it drops again after each one, so siblings do not add
    // up.
    if (depth >= JsonText::kMaxDepth)
    {
        failed = true;
        return nullptr;
    }
    ++depth;
    Ref<System::Object> value = isObject ? ParseObject() : ParseArray();
    --depth;
    return value;
}

Ref<System::Object> JsonTextParser::ParseObject()
{
    Ref<JsonText::Map> map = JsonText::Map::New();
    // Steps over the opening brace, which NextToken left in place.
    Skip();
    for (;;)
    {
        // A nested value that failed returns null, just as a literal null does; only the flag
        // tells the two apart.
        if (failed)
            return nullptr;
        const Token token = NextToken();
        if (token == Token::None)
            return nullptr;
        if (token == Token::Comma)
            continue;
        if (token == Token::ObjectClose)
            return Ref<System::Object>(map.GetObject());
        // The name's first character is taken as its opening quote, whatever it is.
        Ref<System::String> name = ParseString();
        if (NextToken() != Token::Colon)
            return nullptr;
        // NextToken only looked at the colon, so it is stepped over before the value is asked for.
        Skip();
        map->Set(name, ValueByToken(NextToken()));
    }
}

Ref<System::Object> JsonTextParser::ParseArray()
{
    Ref<JsonText::ValueList> list = JsonText::ValueList::New();
    Skip();
    for (;;)
    {
        if (failed)
            return nullptr;
        const Token token = NextToken();
        if (token == Token::None)
            return nullptr;
        // Commas are passed over and not counted, so [1,2] and [1 2] both read as two elements.
        if (token == Token::Comma)
            continue;
        if (token == Token::ArrayClose)
            return Ref<System::Object>(list.GetObject());
        if (token == Token::Colon)
        {
            // Nothing reads a colon as a value: left where it is, it would be the next token for ever.
            Skip();
            failed = true;
            return nullptr;
        }
        // The token is handed on and not asked for again, because true, false and null are already
        // consumed by now.
        list->Add(ValueByToken(token));
    }
}

Ref<System::String> JsonTextParser::ParseString()
{
    // Steps over the opening quote. Characters are then gathered up to the closing one; a text
    // that ends first gives what was gathered so far.
    Skip();
    Ref<System::Text::StringBuilder> text = SR::New<System::Text::StringBuilder>();
    while (!AtEnd())
    {
        const char16_t c = Next();
        if (c == u'"')
            break;
        if (c != u'\\')
        {
            text->Append(c);
            continue;
        }
        if (AtEnd())
            break;
        const char16_t escape = Next();
        if (escape == u'u')
        {
            // Four characters are taken whatever they are, and a text that ends among them raises
            // from Next.
            char16_t digits[4];
            for (char16_t& digit : digits)
                digit = Next();
            int32_t code = 0;
            if (!TryParseHex(digits, code))
                SR::Raise<System::FormatException>("Could not find any recognizable digits.");
            // One escape gives one UTF-16 unit. A character beyond U+FFFF is written as two
            // escapes in a row, whose halves meet in the builder.
            text->Append(static_cast<char16_t>(code));
        }
        else if (const char16_t plain = JsonEscapedCharacter(escape))
            text->Append(plain);
        // An unknown escape is dropped with its backslash.
    }
    return text->ToString();
}

// A word without a full stop is an integer, any other a double; one that does not read is 0.
Ref<System::Object> JsonTextParser::ParseNumber()
{
    const Ref<System::String> word = NextWord();
    const std::u16string_view units = Units(word);
    // 12 comes out as a boxed int64_t and 12.0 as a boxed double. The distinction matters to
    // callers that test the exact class, as DictionaryMapper::ReadNumber does.
    if (units.find(u'.') == std::u16string_view::npos)
    {
        int64_t value = 0;
        if (!TryParseInt64(units, value))
            value = 0;
        return Ref<System::Object>(SR::BoxResult(value));
    }
    double value = 0.0;
    if (SR::ParseDoubleText(units, NumberStyles::Float, value) != SR::NumberParseStatus::Ok)
        value = 0.0;
    return Ref<System::Object>(SR::BoxResult(value));
}

// --- Writer --------------------------------------------------------------------------------

void JsonTextWriter::Append(const char* ascii)
{
    // Each char becomes one UTF-16 unit, which is correct for ASCII only; other text goes through
    // WriteString.
    for (; *ascii != '\0'; ++ascii)
        builder->Append(static_cast<char16_t>(*ascii));
}

Ref<System::String> JsonTextWriter::GetText()
{
    return builder->ToString();
}

void JsonTextWriter::WriteString(Ref<System::String> text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    builder->Append(u'"');
    const std::u16string_view units = Units(text);
    for (const char16_t c : units)
    {
        switch (c)
        {
        case u'"':
            Append("\\\"");
            break;
        case u'\\':
            Append("\\\\");
            break;
        case u'\b':
            Append("\\b");
            break;
        case u'\f':
            Append("\\f");
            break;
        case u'\n':
            Append("\\n");
            break;
        case u'\r':
            Append("\\r");
            break;
        case u'\t':
            Append("\\t");
            break;
        default:
            // Everything outside printable ASCII is escaped, so the finished text holds ASCII
            // characters only.
            if (c >= 32 && c <= 126)
                builder->Append(c);
            else
            {
                Append("\\u");
                // Takes four bits at a time from the top: U+00E9 gives 0, 0, e and 9, written as
                // 00e9. A surrogate pair goes out as two such escapes.
                for (int shift = 12; shift >= 0; shift -= 4)
                    builder->Append(static_cast<char16_t>(kHex[(c >> shift) & 0xF]));
            }
            break;
        }
    }
    builder->Append(u'"');
}

void JsonTextWriter::WriteNumber(System::Object* boxed)
{
    std::string text;
    if (IsBoxed<float>(boxed))
    {
        const float value = Unboxed<float>(boxed);
        // JSON has no spelling for infinity or NaN, so null takes their place.
        text = std::isfinite(value) ? RoundTripText(value, 7, 9) : "null";
    }
    else if (IsBoxed<double>(boxed))
    {
        const double value = Unboxed<double>(boxed);
        text = std::isfinite(value) ? RoundTripText(value, 15, 17) : "null";
    }
    else
        SR::FormatBoxedValue(boxed, "", text);
    Append(text.c_str());
}

// False means that nothing was appended, so WriteValue can still try another form for the same
// object.
bool JsonTextWriter::WriteCollection(System::Object* value)
{
    const SR::CoreClasses& core = SR::GetCoreClasses();
    SR::RuntimeClass* klass = value->GetRuntimeClass();
    // Every instance of the core library's list and dictionary has one layout, whatever its
    // arguments: its arrays are read as arrays, their elements boxed where they are values.
    System::Array* items = nullptr;
    int32_t count = 0;
    if (klass->rank == 1 && klass->elementClass != nullptr)
    {
        items = static_cast<System::Array*>(value);
        count = items->GetLength();
    }
    else if (IsInstanceOf(value, core.listDefinition))
    {
        // The array can be longer than the list it backs, so the count comes from _size and not
        // from the array's length.
        items = FieldOf<System::Array*>(value, "_items");
        count = FieldOf<int32_t>(value, "_size");
    }
    // The list is tested for again because its _items may be null: with a _size of 0 it is still
    // written as [].
    if (items != nullptr || IsInstanceOf(value, core.listDefinition))
    {
        builder->Append(u'[');
        for (int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                builder->Append(u',');
            WriteValue(ElementAt(items, i));
        }
        builder->Append(u']');
        return true;
    }
    // Lists of other classes are read through the interface, one get_Item call per element.
    if (Ref<System::Collections::IList> list = SR::RefCast<System::Collections::IList>(Ref<System::Object>(value));
        !list.IsNull())
    {
        builder->Append(u'[');
        const int32_t size = list->get_Count();
        for (int32_t i = 0; i < size; ++i)
        {
            if (i > 0)
                builder->Append(u',');
            WriteValue(list->get_Item(i));
        }
        builder->Append(u']');
        return true;
    }
    // Shared by both dictionary forms below. The flag puts commas between members by what was
    // written, not by index, since the first loop skips slots.
    bool first = true;
    auto member = [&](const Ref<System::Object>& key, const Ref<System::Object>& item) {
        if (!first)
            builder->Append(u',');
        first = false;
        WriteString(key.IsNull() ? System::String::New("") : key->ToString());
        builder->Append(u':');
        WriteValue(item);
    };
    if (IsInstanceOf(value, core.dictionaryDefinition))
    {
        auto* hashes = FieldOf<SR::ManagedArray<int32_t>*>(value, "hashes");
        auto* keys = FieldOf<System::Array*>(value, "keys");
        auto* values = FieldOf<System::Array*>(value, "values");
        const int32_t used = FieldOf<int32_t>(value, "count");
        builder->Append(u'{');
        for (int32_t i = 0; i < used; ++i)
        {
            // Slots below count may be unused, which a negative hash marks; their keys and values
            // are not members of the dictionary.
            if ((*hashes)[i] < 0)
                continue;
            member(ElementAt(keys, i), ElementAt(values, i));
        }
        builder->Append(u'}');
        return true;
    }
    if (Ref<System::Collections::IDictionary> map =
            SR::RefCast<System::Collections::IDictionary>(Ref<System::Object>(value));
        !map.IsNull())
    {
        builder->Append(u'{');
        // Other maps show no slots to read, so their keys are enumerated and each value is looked
        // up by its key.
        Ref<System::Collections::IEnumerator> keys = map->get_Keys()->GetEnumerator();
        while (keys->MoveNext())
        {
            Ref<System::Object> key = keys->get_Current();
            member(key, map->get_Item(key));
        }
        builder->Append(u'}');
        return true;
    }
    return false;
}

void JsonTextWriter::WriteValue(Ref<System::Object> value)
{
    System::Object* object = value.GetObject();
    if (object == nullptr)
    {
        Append("null");
        return;
    }
    if (Ref<System::String> text = SR::RefCast<System::String>(value); !text.IsNull())
    {
        WriteString(text);
        return;
    }
    if (IsBoxed<bool>(object))
    {
        Append(Unboxed<bool>(object) ? "true" : "false");
        return;
    }
    // Comes before the scalar tests and ends the work only if it wrote something.
    if (WriteCollection(object))
        return;
    if (IsBoxed<char16_t>(object))
    {
        // A char is written as a text of one character, not as its numeric code.
        const char16_t c = Unboxed<char16_t>(object);
        WriteString(System::String::NewUTF16(&c, 1));
        return;
    }
    // Each number type is named because IsBoxed accepts the exact class only. A type missing from
    // this list would be written as quoted text below.
    if (IsBoxed<float>(object) || IsBoxed<double>(object) || IsBoxed<int8_t>(object) || IsBoxed<uint8_t>(object) ||
        IsBoxed<int16_t>(object) || IsBoxed<uint16_t>(object) || IsBoxed<int32_t>(object) ||
        IsBoxed<uint32_t>(object) || IsBoxed<int64_t>(object) || IsBoxed<uint64_t>(object))
    {
        WriteNumber(object);
        return;
    }
    // Whatever is left is represented by its own ToString text, in quotes and escaped.
    Ref<System::String> text = object->ToString();
    WriteString(text.IsNull() ? System::String::New("") : text);
}

// --- Entry points --------------------------------------------------------------------------

Ref<System::Object> JsonText::Deserialize(Ref<System::String> text)
{
    if (text.IsNull())
        return nullptr;
    // Position, depth and the failure flag belong to one text, so a parser is not used for a
    // second one.
    return SR::New<JsonTextParser>(text)->Parse();
}

Ref<System::String> JsonText::Serialize(Ref<System::Object> value)
{
    Ref<JsonTextWriter> writer = SR::New<JsonTextWriter>();
    // A null value is valid input and gives the four letters null, not a null string.
    writer->WriteValue(value);
    return writer->GetText();
}

} // namespace Game
