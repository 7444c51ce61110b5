#include "Game/Online/Json.h"

#include "Game/Utilities/Codecs/JsonEscapes.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/RuntimeTypes.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"
#include "Platform/ScriptRuntime/Text/TextFormatting.h"
#include "ScriptAPI/Core/Debug.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
using System::Globalization::NumberStyles;

namespace
{
// The runtime's white space: the Unicode space separators, the line and paragraph separators and
// the controls U+0009-U+000D and U+0085.
bool IsWhiteSpace(char16_t c)
{
    if (c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u0085' || c == u'\u00A0')
        return true;
    if (c < u'\u1680')
        return false;
    return c == u'\u1680' || (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' || c == u'\u2029' ||
           c == u'\u202F' || c == u'\u205F' || c == u'\u3000';
}

bool IsJsonWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool IsPunctuation(char16_t c)
{
    return std::u16string_view(u"{}[],:\"").find(c) != std::u16string_view::npos;
}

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

// A signed 64-bit decimal number with optional white space around it and a leading sign, as the
// invariant integer format reads it; false for anything else, a value out of range included.
bool TryParseInt64(std::u16string_view text, int64_t& value)
{
    size_t i = 0;
    size_t end = text.size();
    // Int64's white space is the controls U+0009-U+000D and the space.
    auto white = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (i < end && white(text[i]))
        ++i;
    while (end > i && white(text[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i == end)
        return false;
    // Accumulated as a negative number, whose range is one wider.
    int64_t result = 0;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    for (; i < end; ++i)
    {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        const int digit = text[i] - u'0';
        if (result < (kMin + digit) / 10)
            return false;
        result = result * 10 - digit;
    }
    if (!negative && result == kMin)
        return false;
    value = negative ? result : -result;
    return true;
}

std::u16string_view Units(const Ref<System::String>& text)
{
    return std::u16string_view(text->GetChars(), static_cast<size_t>(text->m_Length));
}
} // namespace

bool JsonParser::IsSeparator(char16_t c) const
{
    return pluginSyntax ? IsJsonWhiteSpace(c) : IsWhiteSpace(c);
}

bool JsonParser::AtEnd() const
{
    return position >= json->m_Length;
}

// What reading a character past the end raises: the end marker is no character.
char16_t JsonParser::Peek() const
{
    if (AtEnd())
        SR::Raise<System::OverflowException>("Value was either too large or too small for a character.");
    return json->GetChars()[position];
}

char16_t JsonParser::Read()
{
    const char16_t c = Peek();
    ++position;
    return c;
}

JsonParser::Token JsonParser::NextToken()
{
    // Peeks before it looks for the end: a request at the end fails, while reaching the end in
    // the skip gives None.
    for (;;)
    {
        if (!IsSeparator(Peek()))
            break;
        Read();
        if (AtEnd())
            break;
    }
    if (AtEnd())
        return Token::None;
    switch (Peek())
    {
    case u'{':
        return Token::ObjectStart;
    case u'}':
        Read();
        return Token::ObjectEnd;
    case u'[':
        return Token::ArrayStart;
    case u']':
        Read();
        return Token::ArrayEnd;
    case u',':
        Read();
        return Token::Comma;
    case u'"':
        return Token::String;
    case u':':
        return Token::Colon;
    case u'-':
    case u'0':
    case u'1':
    case u'2':
    case u'3':
    case u'4':
    case u'5':
    case u'6':
    case u'7':
    case u'8':
    case u'9':
        return Token::Number;
    default:
        break;
    }
    const std::u16string_view word = Units(NextWord());
    if (word == u"false")
        return Token::False;
    if (word == u"true")
        return Token::True;
    if (word == u"null")
        return Token::Null;
    return Token::None;
}

Ref<System::String> JsonParser::NextWord()
{
    const int32_t start = position;
    // A bare word ends at white space and at the characters the tokenizer dispatches on.
    for (char16_t c = Peek(); !IsSeparator(c) && !IsPunctuation(c); c = Peek())
    {
        Read();
        if (AtEnd())
            break;
    }
    return System::String::NewUTF16(json->GetChars() + start, position - start);
}

Ref<System::Object> JsonParser::ParseValue()
{
    Ref<System::Object> value = ParseByToken(NextToken());
    return tooDeep ? nullptr : value;
}

Ref<System::Object> JsonParser::ParseByToken(Token token)
{
    switch (token)
    {
    case Token::String:
        return Ref<System::Object>(ParseString().GetObject());
    case Token::Number:
        return ParseNumber();
    case Token::ObjectStart:
        return ParseNested(true);
    case Token::ArrayStart:
        return ParseNested(false);
    case Token::True:
        return Ref<System::Object>(SR::BoxResult(true));
    case Token::False:
        return Ref<System::Object>(SR::BoxResult(false));
    default:
        return nullptr;
    }
}

Ref<System::Object> JsonParser::ParseNested(bool isObject)
{
    if (depth >= kMaxDepth)
    {
        if (!tooDeep)
            MirelEngine::Debug::DebugLogWarningMessage(Ref<System::Object>(
                System::String::New("A JSON text nested deeper than 256 levels reads as null.")));
        tooDeep = true;
        return nullptr;
    }
    ++depth;
    Ref<System::Object> value = isObject ? ParseObject() : ParseArray();
    --depth;
    return value;
}

Ref<System::Object> JsonParser::ParseObject()
{
    Read();
    Ref<Map> map = Map::New();
    for (;;)
    {
        const Token token = NextToken();
        if (token == Token::None)
            return nullptr;
        if (token == Token::Comma)
            continue;
        if (token == Token::ObjectEnd)
            return Ref<System::Object>(map.GetObject());
        // The name's first character is taken as its opening quote, whatever it is.
        Ref<System::String> name = ParseString();
        if (NextToken() != Token::Colon)
            return nullptr;
        Read();
        Ref<System::Object> value = ParseByToken(NextToken());
        if (tooDeep)
            return nullptr;
        map->set_Item(name, value);
    }
}

Ref<System::Object> JsonParser::ParseArray()
{
    Read();
    Ref<ValueList> list = ValueList::New();
    for (;;)
    {
        const Token token = NextToken();
        if (token == Token::None || token == Token::Colon)
            return nullptr;
        if (token == Token::Comma)
            continue;
        if (token == Token::ArrayEnd)
            return Ref<System::Object>(list.GetObject());
        Ref<System::Object> value = ParseByToken(token);
        if (tooDeep)
            return nullptr;
        list->Add(value);
    }
}

Ref<System::String> JsonParser::ParseString()
{
    Read();
    Ref<System::Text::StringBuilder> text = SR::New<System::Text::StringBuilder>();
    while (!AtEnd())
    {
        const char16_t c = Read();
        if (c == u'"')
            break;
        if (c != u'\\')
        {
            text->Append(c);
            continue;
        }
        if (AtEnd())
            break;
        const char16_t escape = Read();
        if (escape == u'u')
        {
            int32_t code = 0;
            for (int i = 0; i < 4; ++i)
            {
                const int32_t digit = HexDigit(Read());
                if (digit < 0)
                    SR::Raise<System::FormatException>("A \\u escape needs four hexadecimal digits.");
                code = code * 16 + digit;
            }
            text->Append(static_cast<char16_t>(code));
        }
        else if (const char16_t plain = JsonEscapedCharacter(escape))
            text->Append(plain);
        // An unknown escape is dropped with its backslash.
    }
    return text->ToString();
}

// A word that does not read as a number gives 0 of its kind.
Ref<System::Object> JsonParser::ParseNumber()
{
    const Ref<System::String> word = NextWord();
    const std::u16string_view units = Units(word);
    if (units.find(u'.') == std::u16string_view::npos)
    {
        int64_t value = 0;
        if (!TryParseInt64(units, value))
            value = 0;
        return Ref<System::Object>(SR::BoxResult(value));
    }
    double value = 0.0;
    if (SR::ParseDoubleText(units, NumberStyles::Float | NumberStyles::AllowThousands, value) != SR::NumberParseStatus::Ok)
        value = 0.0;
    return Ref<System::Object>(SR::BoxResult(value));
}

// --- Writer ------------------------------------------------------------------------------

namespace
{
template <class T>
bool IsBoxed(const System::Object* value)
{
    return value->GetRuntimeClass() == SR::ManagedTypeTraits<T>::Class();
}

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
    if (!element->isValueType)
        return reinterpret_cast<Ref<System::Object>*>(data)[index];
    return Ref<System::Object>(
        SR::RuntimeApiObjectBox(const_cast<SR::RuntimeClass*>(element), data + size_t(index) * element->valueSize));
}

// Whether the writer writes the value as a list or a map: the kinds WriteCollection takes.
bool IsCollection(System::Object* value)
{
    const Ref<System::Object> object(value);
    const SR::RuntimeClass* klass = value->GetRuntimeClass();
    return klass == JsonParser::Map::StaticClass() || !SR::RefCast<JsonParser::ValueList>(object).IsNull() ||
           !SR::RefCast<JsonParser::Map>(object).IsNull() || (klass->rank == 1 && klass->elementClass != nullptr) ||
           !SR::RefCast<System::Collections::IList>(object).IsNull() ||
           !SR::RefCast<System::Collections::IDictionary>(object).IsNull();
}

// What each ASCII unit is written as: 0 for itself, 'u' for a \u escape, else the letter of its
// one-letter escape. Every unit above 0x7E takes a \u escape.
constexpr std::array<char, 128> kEscapes = [] {
    std::array<char, 128> table{};
    for (int c = 0; c < 0x20; ++c)
        table[size_t(c)] = 'u';
    table[size_t('"')] = '"';
    table[size_t('\\')] = '\\';
    table[size_t('\b')] = 'b';
    table[size_t('\f')] = 'f';
    table[size_t('\n')] = 'n';
    table[size_t('\r')] = 'r';
    table[size_t('\t')] = 't';
    table[0x7F] = 'u';
    return table;
}();

char EscapeOf(char16_t c)
{
    return c < 0x80 ? kEscapes[c] : 'u';
}
} // namespace

namespace
{
// One buffer per thread, kept between texts: a large text written into fresh memory costs more in
// page faults and regrowth than in writing. A text begun while another is being written on the
// same thread (a value's ToString that writes JSON itself) takes a buffer of its own.
thread_local std::u16string t_TextBuffer;
thread_local bool t_TextBufferInUse = false;
// A buffer larger than this (in units) is given back once its text is done.
constexpr size_t kKeptBufferUnits = size_t{4} << 20;
} // namespace

struct JsonWriter::Output
{
    Output() : leased(!t_TextBufferInUse), text(leased ? t_TextBuffer : own)
    {
        if (leased)
        {
            t_TextBufferInUse = true;
            text.clear();
        }
    }
    ~Output()
    {
        if (!leased)
            return;
        if (text.capacity() > kKeptBufferUnits)
            std::u16string().swap(text);
        t_TextBufferInUse = false;
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::u16string own;
    const bool leased;
    std::u16string& text;
    bool pluginSyntax = false;
    int32_t depth = 0;
    bool tooDeep = false;

    void Put(char16_t c) { text.push_back(c); }

    void Put(const char* ascii, size_t count)
    {
        const size_t start = text.size();
        text.resize(start + count);
        char16_t* out = text.data() + start;
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<char16_t>(static_cast<unsigned char>(ascii[i]));
    }

    template <size_t N>
    void Put(const char (&ascii)[N])
    {
        Put(ascii, N - 1);
    }

    void Quoted(std::u16string_view units)
    {
        static constexpr char kHex[] = "0123456789abcdef";
        Put(u'"');
        const char16_t* const begin = units.data();
        const size_t count = units.size();
        // Runs of units that need no escape go in one append.
        size_t run = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const char16_t c = begin[i];
            const char escape = EscapeOf(c);
            if (escape == 0)
                continue;
            text.append(begin + run, i - run);
            run = i + 1;
            if (escape != 'u')
            {
                const char pair[2] = {'\\', escape};
                Put(pair, 2);
                continue;
            }
            const char code[6] = {'\\', 'u', kHex[(c >> 12) & 0xF], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF],
                                  kHex[c & 0xF]};
            Put(code, 6);
        }
        text.append(begin + run, count - run);
        Put(u'"');
    }

    void Quoted(System::String* value) { Quoted(std::u16string_view(value->GetChars(), size_t(value->m_Length))); }

    // Integers and the general syntax's finite floating-point numbers go straight to their digits
    // (the shortest text that reads back to the same value; to_chars ignores the locale).
    template <class T>
    bool Digits(System::Object* boxed)
    {
        if (!IsBoxed<T>(boxed))
            return false;
        char digits[64];
        const auto result = std::to_chars(digits, digits + sizeof digits, Unboxed<T>(boxed));
        Put(digits, size_t(result.ptr - digits));
        return true;
    }

    void Number(System::Object* boxed)
    {
        if (!pluginSyntax && IsBoxed<double>(boxed) && std::isfinite(Unboxed<double>(boxed)))
        {
            Digits<double>(boxed);
            return;
        }
        if (!pluginSyntax && IsBoxed<float>(boxed) && std::isfinite(Unboxed<float>(boxed)))
        {
            Digits<float>(boxed);
            return;
        }
        if (Digits<int64_t>(boxed) || Digits<int32_t>(boxed) || Digits<uint64_t>(boxed) ||
            Digits<uint32_t>(boxed) || Digits<int16_t>(boxed) || Digits<uint16_t>(boxed) ||
            Digits<int8_t>(boxed) || Digits<uint8_t>(boxed))
            return;
        // The plugin syntax's floating-point numbers and the non-finite ones, in their default form.
        std::string formatted;
        SR::FormatBoxedValue(boxed, "", formatted);
        Put(formatted.data(), formatted.size());
    }

    // False when the value is no list, array or map; past the reader's nesting limit a collection
    // is written as null.
    bool Collection(System::Object* value)
    {
        // The reader's limit: deeper text would read as null anyway, and a collection that holds
        // itself would otherwise recurse until the stack runs out.
        if (depth >= JsonParser::kMaxDepth)
        {
            if (!IsCollection(value))
                return false;
            if (!tooDeep)
                MirelEngine::Debug::DebugLogWarningMessage(Ref<System::Object>(
                    System::String::New("A value nested deeper than 256 levels is written to JSON as null.")));
            tooDeep = true;
            Put("null");
            return true;
        }
        ++depth;
        const bool written = CollectionWithin(value);
        --depth;
        return written;
    }

    bool CollectionWithin(System::Object* value)
    {
        auto list = [&](int32_t count, auto&& element) {
            Put(u'[');
            for (int32_t i = 0; i < count; ++i)
            {
                if (i > 0)
                    Put(u',');
                Value(element(i).GetObject());
            }
            Put(u']');
        };
        bool first = true;
        // A null name is written as the empty text.
        auto member = [&](System::String* name, System::Object* item) {
            if (!first)
                Put(u',');
            first = false;
            if (name == nullptr)
                Quoted(std::u16string_view());
            else
                Quoted(name);
            Put(u':');
            Value(item);
        };
        auto members = [&](JsonParser::Map* map) {
            Put(u'{');
            map->ForEach([&](const Ref<System::String>& key, const Ref<System::Object>& item) {
                member(key.Get(), item.GetObject());
            });
            Put(u'}');
        };
        const Ref<System::Object> object(value);
        static const SR::RuntimeClass* const mapClass = JsonParser::Map::StaticClass();
        if (value->GetRuntimeClass() == mapClass)
        {
            members(static_cast<JsonParser::Map*>(value));
            return true;
        }
        if (Ref<JsonParser::ValueList> values = SR::RefCast<JsonParser::ValueList>(object); !values.IsNull())
        {
            list(values->Count(), [&](int32_t i) { return (*values)[i]; });
            return true;
        }
        if (Ref<JsonParser::Map> map = SR::RefCast<JsonParser::Map>(object); !map.IsNull())
        {
            members(map.Get());
            return true;
        }
        const SR::RuntimeClass* klass = value->GetRuntimeClass();
        if (klass->rank == 1 && klass->elementClass != nullptr)
        {
            auto* items = static_cast<System::Array*>(value);
            list(items->GetLength(), [&](int32_t i) { return ElementAt(items, i); });
            return true;
        }
        if (Ref<System::Collections::IList> items = SR::RefCast<System::Collections::IList>(object); !items.IsNull())
        {
            list(items->get_Count(), [&](int32_t i) { return items->get_Item(i); });
            return true;
        }
        if (Ref<System::Collections::IDictionary> map = SR::RefCast<System::Collections::IDictionary>(object);
            !map.IsNull())
        {
            Put(u'{');
            Ref<System::Collections::IEnumerator> keys = map->get_Keys()->GetEnumerator();
            while (keys->MoveNext())
            {
                Ref<System::Object> key = keys->get_Current();
                const Ref<System::String> name = key.IsNull() ? Ref<System::String>() : key->ToString();
                member(name.Get(), map->get_Item(key).GetObject());
            }
            Put(u'}');
            return true;
        }
        return false;
    }

    void Value(System::Object* object)
    {
        if (object == nullptr)
        {
            Put("null");
            return;
        }
        // The decoder's own kinds by their exact class first: the general casts below cost far more.
        static const SR::RuntimeClass* const stringClass = System::String::StaticClass();
        static const SR::RuntimeClass* const mapClass = JsonParser::Map::StaticClass();
        static const SR::RuntimeClass* const listClass = JsonParser::ValueList::StaticClass();
        static const SR::RuntimeClass* const int64Class = SR::ManagedTypeTraits<int64_t>::Class();
        static const SR::RuntimeClass* const doubleClass = SR::ManagedTypeTraits<double>::Class();
        const SR::RuntimeClass* klass = object->GetRuntimeClass();
        if (klass == stringClass)
        {
            Quoted(static_cast<System::String*>(object));
            return;
        }
        if (klass == mapClass || klass == listClass)
        {
            Collection(object);
            return;
        }
        if (klass == int64Class || klass == doubleClass)
        {
            Number(object);
            return;
        }
        const Ref<System::Object> value(object);
        if (Ref<System::String> text = SR::RefCast<System::String>(value); !text.IsNull())
        {
            Quoted(text.Get());
            return;
        }
        if (IsBoxed<bool>(object))
        {
            if (Unboxed<bool>(object))
                Put("true");
            else
                Put("false");
            return;
        }
        // Numbers before collections: the collection tests include interface casts, and numbers are
        // the commonest values.
        if (IsBoxed<float>(object) || IsBoxed<double>(object) || IsBoxed<int8_t>(object) || IsBoxed<uint8_t>(object) ||
            IsBoxed<int16_t>(object) || IsBoxed<uint16_t>(object) || IsBoxed<int32_t>(object) ||
            IsBoxed<uint32_t>(object) || IsBoxed<int64_t>(object) || IsBoxed<uint64_t>(object))
        {
            Number(object);
            return;
        }
        if (IsBoxed<char16_t>(object))
        {
            const char16_t c = Unboxed<char16_t>(object);
            Quoted(std::u16string_view(&c, 1));
            return;
        }
        if (Collection(object))
            return;
        Ref<System::String> text = object->ToString();
        if (text.IsNull())
            Quoted(std::u16string_view());
        else
            Quoted(text.Get());
    }

    // The text as a managed string; a text longer than a string holds raises, as the builder does.
    Ref<System::String> ToManaged() const
    {
        if (text.size() > size_t(std::numeric_limits<int32_t>::max()))
            SR::Raise<System::ArgumentOutOfRangeException>("Capacity exceeds maximum capacity.\nParameter name: capacity");
        return Ref<System::String>(System::String::NewUTF16(text.data(), int32_t(text.size())));
    }
};

Ref<System::String> JsonWriter::GetText()
{
    return builder->ToString();
}

void JsonWriter::WriteString(Ref<System::String> text)
{
    Output output;
    if (text.IsNull())
        output.Quoted(std::u16string_view());
    else
        output.Quoted(text.Get());
    builder->Append(output.ToManaged());
}

void JsonWriter::WriteValue(Ref<System::Object> value)
{
    Output output;
    output.pluginSyntax = pluginSyntax;
    output.tooDeep = tooDeep;
    output.Value(value.GetObject());
    tooDeep = output.tooDeep;
    builder->Append(output.ToManaged());
}

// --- Entry points --------------------------------------------------------------------------

Ref<System::Object> Json::Deserialize(Ref<System::String> text)
{
    if (text.IsNull())
        return nullptr;
    return SR::New<JsonParser>(text, false)->ParseValue();
}

// The codecs write straight into one buffer, with no writer object in between.
Ref<System::String> Json::Serialize(Ref<System::Object> value)
{
    JsonWriter::Output output;
    output.Value(value.GetObject());
    return output.ToManaged();
}

Ref<System::Object> PluginJsonCodec::Decode(Ref<System::String> text)
{
    if (text.IsNull())
        return nullptr;
    return SR::New<JsonParser>(text, true)->ParseValue();
}

Ref<System::String> PluginJsonCodec::Encode(Ref<System::Object> value)
{
    JsonWriter::Output output;
    output.pluginSyntax = true;
    output.Value(value.GetObject());
    return output.ToManaged();
}

} // namespace Game::Online
