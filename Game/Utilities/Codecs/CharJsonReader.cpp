/*
 * Turns JSON text into Hashtable, ArrayList, String, boxed double, boxed bool or null, and writes
 * such values back as text. Decoding is a recursive descent: ParseValue peeks at the next token
 * and hands over to a method that moves the one shared index past what it reads. Decode keeps its
 * text and the index of a failure in static state, which GetLastErrorSnippet reads afterwards, so
 * a snippet belongs to the latest Decode call. Encoding recurses through WriteValue, which appends
 * to one string and gives up with false at the first value of an unsupported type.
 */
#include "Game/Utilities/Codecs/CharJsonReader.h"

#include "Game/Utilities/Codecs/JsonEscapes.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using System::Collections::ArrayList;
using System::Collections::Hashtable;
using System::Globalization::NumberStyles;

namespace
{
// What the next characters begin. String and Number are told from their first character alone, and
// None stands both for the end of the text and for a character that begins no token.
enum class Token
{
    None = 0,
    ObjectOpen = 1,
    ObjectClose = 2,
    ArrayOpen = 3,
    ArrayClose = 4,
    Colon = 5,
    Comma = 6,
    String = 7,
    Number = 8,
    True = 9,
    False = 10,
    Null = 11,
};

bool IsWhite(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Tests single characters, not the form of a number: "1-2" is taken as one run and left to the
// number parser to judge.
bool IsNumberCharacter(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
}

// The digit's value from 0 to 15, or -1 for a character that is no hexadecimal digit.
int32_t HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Four characters as a hexadecimal number, blanks around it allowed.
int32_t ParseHex(std::u16string_view digits)
{
    // The range from tab to carriage return also takes in vertical tab and form feed, which
    // IsWhite does not accept.
    while (!digits.empty() && (digits.front() == u' ' || (digits.front() >= u'\t' && digits.front() <= u'\r')))
        digits.remove_prefix(1);
    while (!digits.empty() && (digits.back() == u' ' || (digits.back() >= u'\t' && digits.back() <= u'\r')))
        digits.remove_suffix(1);
    if (digits.empty())
        SR::Raise<System::FormatException>("Input string was not in a correct format.");
    int32_t value = 0;
    for (char16_t c : digits)
    {
        const int32_t digit = HexValue(c);
        if (digit < 0)
            SR::Raise<System::FormatException>("Input string was not in a correct format.");
        // The caller passes four characters, so the value stays at or below 0xFFFF. For "00e9" it
        // runs 0, 0, 14, 14 * 16 + 9 = 233.
        value = value * 16 + digit;
    }
    return value;
}

// One decode: the text's units and the scan index that every step moves. A container that goes
// past kMaxDepth sets refused, and every level then unwinds with null.
struct Parser
{
    // A view into the string being decoded, which must outlive the parser.
    std::u16string_view text;
    int32_t index = 0;
    int32_t depth = 0;
    bool refused = false;

    int32_t Length() const { return static_cast<int32_t>(text.size()); }

    // Moves the position it is given rather than index, so that peeking can work on a copy.
    void SkipWhitespace(int32_t& at) const
    {
        while (at < Length() && IsWhite(text[at]))
            ++at;
    }

    bool Matches(int32_t at, std::u16string_view word) const
    {
        // The length is compared first, so a word that would run past the end is a plain mismatch.
        return Length() - at >= static_cast<int32_t>(word.size()) && text.substr(at, word.size()) == word;
    }

    // Leaves the position just past the token's first character, or past the whole word for true,
    // false and null. On None it stays at the character that was not recognised, or at the end.
    Token NextToken(int32_t& at) const
    {
        SkipWhitespace(at);
        if (at == Length())
            return Token::None;
        const char16_t c = text[at++];
        switch (c)
        {
        case u'{':
            return Token::ObjectOpen;
        case u'}':
            return Token::ObjectClose;
        case u'[':
            return Token::ArrayOpen;
        case u']':
            return Token::ArrayClose;
        case u':':
            return Token::Colon;
        case u',':
            return Token::Comma;
        case u'"':
            return Token::String;
        case u'-':
            return Token::Number;
        default:
            if (c >= u'0' && c <= u'9')
                return Token::Number;
            break;
        }
        // Steps back onto the character just read, since the words are compared from their first
        // letter.
        --at;
        if (Matches(at, u"false"))
        {
            at += 5;
            return Token::False;
        }
        if (Matches(at, u"true"))
        {
            at += 4;
            return Token::True;
        }
        if (Matches(at, u"null"))
        {
            at += 4;
            return Token::Null;
        }
        return Token::None;
    }

    // Scans with a copy of index, so even the blanks before the token stay unread. ParseString and
    // ParseNumber therefore skip blanks themselves.
    Token PeekToken() const
    {
        int32_t at = index;
        return NextToken(at);
    }

    Token NextToken() { return NextToken(index); }

    // Clears success when the next token cannot begin a value. The flag is needed because a null
    // result also stands for the JSON word null.
    Ref<System::Object> ParseValue(bool& success)
    {
        switch (PeekToken())
        {
        case Token::String:
            return Ref<System::Object>(ParseString().GetObject());
        case Token::Number:
            return ParseNumber();
        case Token::ObjectOpen:
            return ParseObject();
        case Token::ArrayOpen:
            return ParseArray();
        case Token::True:
            // The peek did not move index, so the word has to be consumed here.
            NextToken();
            return Ref<System::Object>(SR::Box(true));
        case Token::False:
            NextToken();
            return Ref<System::Object>(SR::Box(false));
        case Token::Null:
            NextToken();
            return nullptr;
        default:
            success = false;
            return nullptr;
        }
    }

    // False, with refused set, when the opener at the index is one level too many.
    bool Enter()
    {
        // Tested before counting, so exactly kMaxDepth nested containers are accepted and the next
        // opener is refused.
        if (depth >= CharJsonReader::kMaxDepth)
        {
            // Puts index on the refused bracket itself, so the reported error position does not
            // point at blanks before it.
            SkipWhitespace(index);
            refused = true;
            return false;
        }
        ++depth;
        return true;
    }

    // Wraps the member loop so that its several returns share one place where depth is given back.
    Ref<System::Object> ParseObject()
    {
        if (!Enter())
            return nullptr;
        Ref<System::Object> result = ParseObjectMembers();
        --depth;
        return result;
    }

    Ref<System::Object> ParseObjectMembers()
    {
        Ref<Hashtable> table = Hashtable::New();
        // Consumes the opening brace that ParseValue only peeked at.
        NextToken();
        for (;;)
        {
            switch (PeekToken())
            {
            case Token::None:
                return nullptr;
            // Commas are passed over wherever they stand between members, so {"a":1,,"b":2} gives
            // two members.
            case Token::Comma:
                NextToken();
                continue;
            case Token::ObjectClose:
                NextToken();
                return table;
            default:
                break;
            }
            const Ref<System::String> name = ParseString();
            if (name.IsNull())
                return nullptr;
            if (NextToken() != Token::Colon)
                return nullptr;
            bool success = true;
            const Ref<System::Object> value = ParseValue(success);
            // A refused container returns null without clearing success, so both flags must be
            // tested or the null would be stored as a member.
            if (!success || refused)
                return nullptr;
            // A repeated name replaces the earlier value: {"a":1,"a":2} keeps 2.
            table->set_Item(name, value);
        }
    }

    Ref<System::Object> ParseArray()
    {
        if (!Enter())
            return nullptr;
        Ref<System::Object> result = ParseArrayElements();
        --depth;
        return result;
    }

    // The same loop as for members, without names. The word null becomes a null element, so the
    // positions of later elements are kept.
    Ref<System::Object> ParseArrayElements()
    {
        Ref<ArrayList> list = ArrayList::New();
        NextToken();
        for (;;)
        {
            switch (PeekToken())
            {
            case Token::None:
                return nullptr;
            case Token::Comma:
                NextToken();
                continue;
            case Token::ArrayClose:
                NextToken();
                return list;
            default:
                break;
            }
            bool success = true;
            const Ref<System::Object> value = ParseValue(success);
            if (!success || refused)
                return nullptr;
            list->Add(value);
        }
    }

    Ref<System::String> ParseString()
    {
        SkipWhitespace(index);
        // The opening quote, whatever the character is.
        ++index;
        std::u16string out;
        while (index < Length())
        {
            const char16_t c = text[index++];
            if (c == u'"')
                return System::String::NewUTF16(out.data(), static_cast<int32_t>(out.size()));
            if (c != u'\\')
            {
                out += c;
                continue;
            }
            // The text ends with the backslash, so there is no character left to escape.
            if (index == Length())
                return nullptr;
            const char16_t escaped = text[index++];
            if (escaped == u'u')
            {
                if (Length() - index < 4)
                    return nullptr;
                const int32_t code = ParseHex(text.substr(index, 4));
                // Surrogate values are refused in escapes, even as a pair. Surrogates that stand
                // unescaped in the text are copied as they are.
                if (code >= 0xD800 && code <= 0xDFFF)
                    SR::Raise<System::ArgumentOutOfRangeException>(
                        "A valid UTF32 value is between 0x000000 and 0x10ffff, inclusive, and should not "
                        "include surrogate codepoint values (0x00d800 ~ 0x00dfff).");
                // Nothing is lost in the cast, as four hexadecimal digits fit one UTF-16 unit.
                out += static_cast<char16_t>(code);
                index += 4;
            }
            else if (const char16_t plain = JsonEscapedCharacter(escaped))
                out += plain;
            // An unknown escape drops with its backslash.
        }
        return nullptr;
    }

    // The index of the run's last character, inclusive. The character at start is not tested,
    // since the caller comes here only after seeing a digit or a minus sign there.
    int32_t LastNumberIndex(int32_t start) const
    {
        int32_t last = start;
        while (last + 1 < Length() && IsNumberCharacter(text[last + 1]))
            ++last;
        return last;
    }

    Ref<System::Object> ParseNumber()
    {
        SkipWhitespace(index);
        const int32_t last = LastNumberIndex(index);
        // For "-12.5," read from index 0, last is 4, so the length is 5 and index moves on to the
        // comma at 5.
        const int32_t length = last - index + 1;
        const Ref<System::String> run = System::String::NewUTF16(text.data() + index, length);
        index = last + 1;
        // A comma is not a number character, so the run never holds one: [1,2] stays two numbers
        // although thousands separators are allowed.
        const double value = SR::ParseDouble(run.Get(), NumberStyles::Float | NumberStyles::AllowThousands);
        // Whole numbers become doubles too, so integers beyond 2^53 can be rounded:
        // 9007199254740993 is held as 9007199254740992.
        return Ref<System::Object>(SR::Box(value));
    }
};

// --- Encoding ------------------------------------------------------------------------------------

using StringMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;
using DoubleMap = System::Collections::Generic::Dictionary<Ref<System::String>, double>;

// A pointer to the value inside the box, or null when the class is not exactly T's; nothing is
// converted. The object must not be null, and the pointer is good only while the box lives.
template <class T>
const T* Unboxed(System::Object* value)
{
    if (value->GetRuntimeClass() != SR::ManagedTypeTraits<T>::Class())
        return nullptr;
    return static_cast<const T*>(SR::RuntimeApiObjectUnbox(value));
}

// A view of the string's own characters, not a copy. The string must not be null and must outlive
// the view.
std::u16string_view Units(const Ref<System::String>& text)
{
    return std::u16string_view(text->GetChars(), static_cast<size_t>(text->GetLength()));
}

// Writes the text in quotes with the escapes JSON needs. The result is pure ASCII, whatever the
// input.
void WriteString(std::u16string_view text, std::u16string& out)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    out += u'"';
    for (char16_t c : text)
    {
        switch (c)
        {
        case u'"':
            out += u"\\\"";
            break;
        case u'\\':
            out += u"\\\\";
            break;
        case u'\b':
            out += u"\\b";
            break;
        case u'\f':
            out += u"\\f";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\t':
            out += u"\\t";
            break;
        default:
            if (c >= 32 && c <= 126)
                out += c;
            else
            {
                out += u"\\u";
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += kHex[(c >> shift) & 0xF];
            }
            break;
        }
    }
    out += u'"';
}

void WriteNumber(double value, std::u16string& out)
{
    // The temporary string lives until the end of the statement, long enough for its characters to
    // be appended.
    out += Units(SR::Box(value)->ToString());
}

// Any plain number as a double, false for anything else.
bool PlainNumber(System::Object* value, double& number)
{
    // Each test wants the exact class, so at most one can match and their order does not affect
    // the result. 64-bit integers beyond 2^53 may be rounded on the way to double.
    if (const int32_t* v = Unboxed<int32_t>(value))
        number = *v;
    else if (const double* d = Unboxed<double>(value))
        number = *d;
    else if (const float* f = Unboxed<float>(value))
        number = *f;
    else if (const int64_t* l = Unboxed<int64_t>(value))
        number = static_cast<double>(*l);
    else if (const uint64_t* ul = Unboxed<uint64_t>(value))
        number = static_cast<double>(*ul);
    else if (const uint32_t* u = Unboxed<uint32_t>(value))
        number = *u;
    else if (const int16_t* s = Unboxed<int16_t>(value))
        number = *s;
    else if (const uint16_t* us = Unboxed<uint16_t>(value))
        number = *us;
    else if (const int8_t* b = Unboxed<int8_t>(value))
        number = *b;
    else if (const uint8_t* ub = Unboxed<uint8_t>(value))
        number = *ub;
    else if (const System::IntPtr* p = Unboxed<System::IntPtr>(value))
        number = static_cast<double>(reinterpret_cast<intptr_t>(p->value));
    else
        return false;
    return true;
}

// Declared ahead because lists and tables write their elements through it, and it calls them in
// turn.
bool WriteValue(const Ref<System::Object>& value, std::u16string& out);

// On false the text is left half written, without its closing bracket, so the caller must discard
// it.
bool WriteList(const Ref<ArrayList>& list, std::u16string& out)
{
    out += u'[';
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        if (i > 0)
            out += u',';
        if (!WriteValue(list->get_Item(i), out))
            return false;
    }
    out += u']';
    return true;
}

bool WriteTable(const Ref<Hashtable>& table, std::u16string& out)
{
    out += u'{';
    // A flag rather than slot > 0, because slots without an entry may come before the first
    // member.
    bool first = true;
    // Members come out in the table's slot order, which need not be the order they were added in.
    for (int32_t slot = 0; slot < table->SlotCount(); ++slot)
    {
        Ref<System::Object> key;
        Ref<System::Object> value;
        if (!table->SlotEntry(slot, key, value))
            continue;
        if (!first)
            out += u',';
        first = false;
        // Keys are written through ToString, so a key that is not a string still becomes a quoted
        // name.
        WriteString(Units(key->ToString()), out);
        out += u':';
        if (!WriteValue(value, out))
            return false;
    }
    out += u'}';
    return true;
}

// Shared by the two typed dictionaries. Its writeMember callback reports nothing back, so unlike
// WriteTable this cannot fail with false.
template <class Map, class WriteMember>
void WriteMap(const Ref<Map>& map, std::u16string& out, WriteMember&& writeMember)
{
    out += u'{';
    bool first = true;
    map->ForEach([&](const Ref<System::String>& key, const auto& value) {
        if (!first)
            out += u',';
        first = false;
        WriteString(Units(key), out);
        out += u':';
        writeMember(value);
    });
    out += u'}';
}

// A typed array's elements in storage order (row by row for more ranks), boxed where they are
// values, as a list.
Ref<ArrayList> ListOfArray(System::Array* array)
{
    SR::RuntimeClass* arrayClass = array->GetRuntimeClass();
    SR::RuntimeClass* elementClass = SR::RuntimeApiClassGetElementClass(arrayClass);
    const bool values = SR::RuntimeApiClassIsValueType(elementClass);
    const int32_t elementSize = SR::RuntimeApiArrayClassGetElementSize(arrayClass);
    Ref<ArrayList> list = ArrayList::New();
    const char* data = static_cast<const char*>(array->GetData());
    for (int32_t i = 0; i < array->GetLength(); ++i)
    {
        // Elements lie elementSize bytes apart: in an array of int32 the third one starts at byte
        // 8.
        const char* element = data + static_cast<size_t>(i) * static_cast<size_t>(elementSize);
        // Boxing gives each value its own class, which WriteValue needs to choose a form.
        // Reference elements are already objects and are added directly.
        if (values)
            list->Add(Ref<System::Object>(SR::RuntimeApiObjectBox(elementClass, element)));
        else
            list->Add(*reinterpret_cast<const Ref<System::Object>*>(element));
    }
    return list;
}

// Picks the written form by the value's runtime class. False means no form exists for it, and the
// callers pass that up until the whole encoding is dropped.
bool WriteValue(const Ref<System::Object>& value, std::u16string& out)
{
    System::Object* object = value.GetObject();
    // Handled first, since the class lookup below needs an object.
    if (object == nullptr)
    {
        out += u"null";
        return true;
    }
    SR::RuntimeClass* klass = object->GetRuntimeClass();
    if (SR::RuntimeApiClassGetArrayRank(klass) >= 1)
        return WriteList(ListOfArray(static_cast<System::Array*>(object)), out);
    if (Ref<System::String> text = SR::RefCast<System::String>(value); !text.IsNull())
    {
        WriteString(Units(text), out);
        return true;
    }
    // A single character is written as a string of length one, not as its numeric code.
    if (const char16_t* c = Unboxed<char16_t>(object))
    {
        WriteString(std::u16string_view(c, 1), out);
        return true;
    }
    if (Ref<Hashtable> table = SR::RefCast<Hashtable>(value); !table.IsNull())
        return WriteTable(table, out);
    if (Ref<StringMap> strings = SR::RefCast<StringMap>(value); !strings.IsNull())
    {
        WriteMap(strings, out, [&](const Ref<System::String>& member) {
            // A null string in this map raises an exception, while a null value in a Hashtable is
            // written as the word null.
            if (member.IsNull())
                SR::Raise<System::NullReferenceException>();
            WriteString(Units(member), out);
        });
        return true;
    }
    if (Ref<DoubleMap> doubles = SR::RefCast<DoubleMap>(value); !doubles.IsNull())
    {
        // The numbers of this map are written in quotes: 1.5 becomes "1.5", which decodes as a
        // string.
        WriteMap(doubles, out, [&](double member) { WriteString(Units(SR::Box(member)->ToString()), out); });
        return true;
    }
    if (Ref<ArrayList> list = SR::RefCast<ArrayList>(value); !list.IsNull())
        return WriteList(list, out);
    if (const bool* flag = Unboxed<bool>(object))
    {
        out += *flag ? u"true" : u"false";
        return true;
    }
    double number = 0;
    if (PlainNumber(object, number))
    {
        WriteNumber(number, out);
        return true;
    }
    return false;
}
} // namespace

Ref<System::Object> CharJsonReader::Decode(Ref<System::String> text)
{
    // Stored before the null test, so after decoding null the snippet is empty whatever error
    // index an earlier call left.
    lastDecodedText = text;
    if (text.IsNull())
        return nullptr;
    Parser parser;
    parser.text = Units(text);
    bool success = true;
    const Ref<System::Object> value = parser.ParseValue(success);
    // A container nested too deep leaves success true and sets only refused.
    if (!success || parser.refused)
    {
        // The place where the scan stopped, which is where the snippet is centred.
        lastErrorIndex = parser.index;
        return nullptr;
    }
    // Marks that no error is recorded, so an earlier failure's position is not reported for this
    // text.
    lastErrorIndex = -1;
    return value;
}

Ref<System::String> CharJsonReader::Encode(Ref<System::Object> value)
{
    std::u16string out;
    // Only saves early reallocations; longer results still grow the string.
    out.reserve(2000);
    // A null reference means some value inside had no JSON form. Encoding null itself gives the
    // text null.
    if (!WriteValue(value, out))
        return nullptr;
    return System::String::NewUTF16(out.data(), static_cast<int32_t>(out.size()));
}

Ref<System::String> CharJsonReader::GetLastErrorSnippet()
{
    const Ref<System::String> text = lastDecodedText;
    if (lastErrorIndex == -1 || text.IsNull())
        return System::String::Empty();
    // The window runs from 5 units before the error to 15 after it, cut to the text. An error at
    // 20 in a long text shows 15 to 35, which is 21 units.
    const int32_t start = std::max(lastErrorIndex - 5, 0);
    const int32_t end = std::min(lastErrorIndex + 15, text->GetLength() - 1);
    // In an empty text end is -1 and start is 0, so there is nothing to show.
    if (end < start)
        return System::String::Empty();
    return System::String::NewUTF16(text->GetChars() + start, end - start + 1);
}

Ref<System::String> CharJsonFacade::EncodeText(Ref<Hashtable> value)
{
    return CharJsonReader::Encode(value);
}

Ref<System::String> CharJsonFacade::EncodeText(Ref<ArrayList> value)
{
    return CharJsonReader::Encode(value);
}

Ref<System::String> CharJsonFacade::EncodeText(Ref<System::Object> value)
{
    return CharJsonReader::Encode(value);
}

Ref<ArrayList> CharJsonFacade::DecodeList(Ref<System::String> text)
{
    // The cast gives null when the outermost value is not a list, so text such as {} yields null
    // here just as undecodable text does.
    return SR::RefCast<ArrayList>(CharJsonReader::Decode(text));
}

Ref<Hashtable> CharJsonFacade::DecodeTable(Ref<System::String> text)
{
    // Likewise null for any outermost value other than a table, such as [].
    return SR::RefCast<Hashtable>(CharJsonReader::Decode(text));
}

} // namespace Game
