#include "Game/Online/Json.h"

#include "Game/Utilities/Codecs/JsonEscapes.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"
#include "Platform/ScriptRuntime/Text/ManagedStringBuilder.h"

#include <limits>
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

// A bare word ends at white space and at the characters the tokenizer dispatches on.
bool IsWordBreak(char16_t c)
{
    return IsWhiteSpace(c) || std::u16string_view(u"{}[],:\"").find(c) != std::u16string_view::npos;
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
        if (!IsWhiteSpace(Peek()))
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
    while (!IsWordBreak(Peek()))
    {
        Read();
        if (AtEnd())
            break;
    }
    return System::String::NewUTF16(json->GetChars() + start, position - start);
}

Ref<System::Object> JsonParser::ParseValue()
{
    return ParseByToken(NextToken());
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
        SR::Raise<System::FormatException>("JSON nested deeper than %d levels.", kMaxDepth);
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
        map->set_Item(name, ParseValue());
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
        list->Add(ParseByToken(token));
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

Ref<System::Object> Json::Deserialize(Ref<System::String> text)
{
    if (text.IsNull())
        return nullptr;
    return SR::New<JsonParser>(text)->ParseValue();
}

} // namespace Game::Online
