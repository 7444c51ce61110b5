/*
 * Reads JSON text into a tree of nodes and writes it back compact, indented or in a tagged binary
 * form. Parse walks the characters once with a stack of open containers, while the text writers,
 * Serialize and Deserialize recurse over the tree. Scalars are kept as text, and the base class's
 * typed getters and setters convert through get_Text and set_Text on each call. An array lookup
 * that misses, or an object lookup by a missing key, gives a pending node that remembers its
 * parent; the first write or typed read on it attaches a real node there. The compressed forms
 * only raise.
 */
#include "Game/Utilities/Codecs/JsonNodeLibrary.h"

#include "Game/Utilities/Codecs/JsonEscapes.h"
#include "Platform/ScriptRuntime/Collections/ManagedStack.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/System/ManagedGuid.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using System::Globalization::NumberStyles;
using ByteArray = SR::ManagedArray<uint8_t>;

namespace
{
const char kTooManyClosing[] = "JSON parse: too many closing brackets";
const char kUnbalancedQuotes[] = "JSON parse: quotation marks seem to be messed up";
const char kTooDeep[] = "JSON: containers nested deeper than 256 levels";
const char kUnknownTag[] = "JSON binary: unrecognised tag ";
const char kNoCompression[] = "JSON: the compressed binary form is not available";
const char kBaseText[] = "JsonNode";

// Gives a view that borrows the string's characters, so the string must stay referenced while the
// view is in use. Null reads as empty text, which lets the callers skip their own null tests.
std::u16string_view Units(const Ref<System::String>& text)
{
    if (text.IsNull())
        return {};
    return std::u16string_view(text->GetChars(), static_cast<size_t>(text->GetLength()));
}

Ref<System::String> Text(std::u16string_view units)
{
    return System::String::NewUTF16(units.data(), static_cast<int32_t>(units.size()));
}

Ref<System::String> Text(const char* ascii)
{
    return System::String::New(ascii);
}

// Boxes the number and takes the runtime's own ToString. JsonValueNode::Serialize depends on this
// spelling when it tests whether a number reproduces the stored text.
template <class T>
Ref<System::String> NumberText(T value)
{
    return SR::Box(value)->ToString();
}

// Compares characters, not references; through Units a null string equals an empty one.
bool TextEquals(const Ref<System::String>& a, const Ref<System::String>& b)
{
    return Units(a) == Units(b);
}

// The space and the controls U+0009-U+000D, which the class library's number and boolean
// parses skip around a value.
bool IsParseWhite(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

std::u16string_view TrimParseWhite(std::u16string_view text)
{
    while (!text.empty() && IsParseWhite(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsParseWhite(text.back()))
        text.remove_suffix(1);
    return text;
}

// The second argument must already be lower case, since only the first is folded, and only for the
// letters A-Z.
bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// The digit's value 0-15, or -1 for any other character, which ParseHexUnit turns into a
// FormatException.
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

// Four characters read as a hexadecimal number, white space around allowed.
char16_t ParseHexUnit(std::u16string_view digits)
{
    digits = TrimParseWhite(digits);
    if (digits.empty())
        SR::Raise<System::FormatException>("Input string was not in a correct format.");
    int32_t value = 0;
    for (char16_t c : digits)
    {
        const int32_t digit = HexValue(c);
        if (digit < 0)
            SR::Raise<System::FormatException>("Input string was not in a correct format.");
        // Each digit moves the earlier ones up four bits: "0041" runs through 0, 0, 4 and 4 * 16 +
        // 1 = 65, the letter A.
        value = value * 16 + digit;
    }
    // Parse passes four characters at most, so the value cannot exceed 0xFFFF and the cast loses
    // nothing.
    return static_cast<char16_t>(value);
}

// Seven characters become two-character escapes that Parse turns back through
// JsonEscapedCharacter. Everything else is copied as it stands, the forward slash and non-ASCII
// units included.
void AppendEscaped(std::u16string& out, std::u16string_view text)
{
    for (char16_t c : text)
    {
        switch (c)
        {
        case u'\\':
            out += u"\\\\";
            break;
        case u'"':
            out += u"\\\"";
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
        case u'\b':
            out += u"\\b";
            break;
        case u'\f':
            out += u"\\f";
            break;
        default:
            out += c;
            break;
        }
    }
}

// Null text comes out as a pair of quotes with nothing between them.
void AppendQuoted(std::u16string& out, const Ref<System::String>& text)
{
    out += u'"';
    AppendEscaped(out, Units(text));
    out += u'"';
}

// One level of nesting in the indented form.
constexpr std::u16string_view kIndent = u"  ";

// The six-bit value of a symbol, or -1 for anything outside the alphabet. The padding character
// gives -1 too, so it is refused anywhere but at the end, where it has been counted off
// beforehand.
int32_t Base64Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

// The standard alphabet, white space ignored, up to two padding characters at the end.
Ref<ByteArray> DecodeBase64(std::u16string_view text)
{
    std::u16string symbols;
    symbols.reserve(text.size());
    for (char16_t c : text)
    {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            symbols += c;
    }
    const auto malformed = [] {
        SR::Raise<System::FormatException>("The input is not a valid Base-64 string.");
    };
    // Tested after white space is gone, so line breaks inside the text do not count. Empty text
    // passes and gives an empty array.
    if (symbols.size() % 4 != 0)
        malformed();
    size_t padding = 0;
    // Stops at two; a third padding character stays among the data symbols and is refused there.
    while (padding < 2 && padding < symbols.size() && symbols[symbols.size() - 1 - padding] == u'=')
        ++padding;
    const size_t dataSymbols = symbols.size() - padding;
    std::string bytes;
    uint32_t bits = 0;
    int32_t bitCount = 0;
    for (size_t i = 0; i < dataSymbols; ++i)
    {
        const int32_t value = Base64Value(symbols[i]);
        if (value < 0)
            malformed();
        // Old bits run off the top of the 32-bit word without harm, because only the lowest
        // bitCount bits still matter. For "QQ==" both symbols are 16: bits becomes 16 * 64 + 16 =
        // 1040 with 12 bits held, the byte is 1040 >> 4 = 65, and the four bits left over are
        // zero.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8)
        {
            bitCount -= 8;
            bytes += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    // Bits left over past the last whole byte must be zero.
    if ((bits & ((1u << bitCount) - 1)) != 0)
        malformed();
    Ref<ByteArray> result = ByteArray::New(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(result->Data(), bytes.data(), bytes.size());
    return result;
}

// Being noreturn, it lets the value-returning compressed methods end in this call without a return
// statement.
[[noreturn]] void RefuseCompression()
{
    SR::Raise<System::Exception>("%s", kNoCompression);
}
} // namespace

// --- JsonNode defaults ---------------------------------------------------------------------------

void JsonNode::Add(Ref<System::String>, Ref<JsonNode>) {}
// The base class answers as a node without children: reads give null, zero or an empty result and
// writes are dropped. Node kinds override what they support.
Ref<JsonNode> JsonNode::get_ItemAt(int32_t)
{
    return nullptr;
}
void JsonNode::set_ItemAt(int32_t, Ref<JsonNode>) {}
Ref<JsonNode> JsonNode::get_ItemByKey(Ref<System::String>)
{
    return nullptr;
}
void JsonNode::set_ItemByKey(Ref<System::String>, Ref<JsonNode>) {}
Ref<System::String> JsonNode::get_Text()
{
    return System::String::Empty();
}
void JsonNode::set_Text(Ref<System::String>) {}
int32_t JsonNode::get_Count()
{
    return 0;
}
// Forwards to the named Add with an empty key. An array ignores the key, and an object replaces an
// empty key with a new GUID.
void JsonNode::Add(Ref<JsonNode> node)
{
    Add(System::String::Empty(), node);
}
Ref<JsonNode> JsonNode::Remove(Ref<System::String>)
{
    return nullptr;
}
Ref<JsonNode> JsonNode::Remove(int32_t)
{
    return nullptr;
}
// The base hands the argument back although nothing was removed, so a non-null result is no proof
// of a removal here.
Ref<JsonNode> JsonNode::Remove(Ref<JsonNode> node)
{
    return node;
}
Ref<JsonNode::NodeList> JsonNode::get_Children()
{
    return NodeList::New();
}
Ref<System::String> JsonNode::ToIndentedText(Ref<System::String>)
{
    return Text(kBaseText);
}
Ref<System::String> JsonNode::ToText()
{
    return Text(kBaseText);
}

// Text that is no whole number or does not fit into 32 bits gives 0 instead of raising, so "1.5"
// reads as 0. Serialize counts on this being harmless for any text.
int32_t JsonNode::GetInt()
{
    int32_t value = 0;
    if (SR::ParseInt32Text(Units(get_Text()), NumberStyles::Integer, value) != SR::NumberParseStatus::Ok)
        return 0;
    return value;
}
void JsonNode::SetInt(int32_t value)
{
    set_Text(NumberText(value));
}
// Group separators are accepted, so "1,234" reads as 1234; text that does not parse gives 0.
// GetDouble follows the same rules.
float JsonNode::GetFloat()
{
    float value = 0;
    if (SR::ParseSingleText(Units(get_Text()), NumberStyles::Float | NumberStyles::AllowThousands, value) !=
        SR::NumberParseStatus::Ok)
        return 0;
    return value;
}
void JsonNode::SetFloat(float value)
{
    set_Text(NumberText(value));
}
double JsonNode::GetDouble()
{
    double value = 0;
    if (SR::ParseDoubleText(Units(get_Text()), NumberStyles::Float | NumberStyles::AllowThousands, value) !=
        SR::NumberParseStatus::Ok)
        return 0;
    return value;
}
void JsonNode::SetDouble(double value)
{
    set_Text(NumberText(value));
}
bool JsonNode::GetBool()
{
    const Ref<System::String> text = get_Text();
    const std::u16string_view word = TrimParseWhite(Units(text));
    if (EqualsIgnoringCase(word, u"true"))
        return true;
    if (EqualsIgnoringCase(word, u"false"))
        return false;
    // Text that is neither word counts as true unless it is empty, so "0" is true. The untrimmed
    // text decides, which makes a single space true as well.
    return !Units(text).empty();
}
void JsonNode::SetBool(bool value)
{
    set_Text(Text(value ? "true" : "false"));
}
// Null when the node is of another kind. A pending node overrides this and its object counterpart
// to create the container instead.
Ref<JsonArrayNode> JsonNode::get_AsArrayNode()
{
    return SR::RefCast<JsonArrayNode>(Ref<System::Object>(this));
}
Ref<JsonObjectNode> JsonNode::get_AsObjectNode()
{
    return SR::RefCast<JsonObjectNode>(Ref<System::Object>(this));
}
void JsonNode::Serialize(JsonBinaryWriter&) {}

Ref<JsonNode> JsonNode::op_Implicit(Ref<System::String> text)
{
    return SR::New<JsonValueNode>(text);
}

// A pending node converts to null, so reading a missing member as a string gives null and, unlike
// the typed getters, attaches nothing.
Ref<System::String> JsonNode::op_Implicit(Ref<JsonNode> node)
{
    if (node.IsNull() || !SR::RefCast<JsonPendingNode>(node).IsNull())
        return nullptr;
    return node->get_Text();
}

// A pending node on the left equals null, which lets a script test for a missing member with a
// comparison to null. In all other cases two nodes are equal only if they are the same object,
// whatever their contents.
bool JsonNode::op_Equality(Ref<JsonNode> a, Ref<System::Object> b)
{
    if (b.IsNull() && !SR::RefCast<JsonPendingNode>(a).IsNull())
        return true;
    return a.GetObject() == b.GetObject();
}

Ref<System::String> JsonNode::EscapeText(Ref<System::String> text)
{
    std::u16string out;
    AppendEscaped(out, Units(text));
    return Text(out);
}

// --- Parse ---------------------------------------------------------------------------------------

Ref<JsonNode> JsonNode::Parse(Ref<System::String> text)
{
    using NodeStack = System::Collections::Generic::Stack<Ref<JsonNode>>;
    const std::u16string_view json = Units(text);
    Ref<NodeStack> stack = NodeStack::New();
    // The innermost container being filled. It stays null until the first bracket opens, so text
    // without any container returns null.
    Ref<JsonNode> current;
    std::u16string token;
    std::u16string tokenName;
    // Quotation marks only flip this flag and are not stored, so "1" and 1 leave the same token
    // and become the same kind of value node.
    bool quoted = false;
    const auto trimmedName = [&] { return Text(tokenName)->Trim(); };
    const auto isArray = [&] { return !SR::RefCast<JsonArrayNode>(current).IsNull(); };
    for (size_t i = 0; i < json.size(); ++i)
    {
        const char16_t c = json[i];
        switch (c)
        {
        case u'{':
        case u'[': {
            if (quoted)
            {
                token += c;
                break;
            }
            // Checked before the push, so kMaxDepth containers may be open at once and the next
            // one raises. The limit also bounds the recursion of ToText and Serialize over the
            // parsed tree.
            if (stack->Count() >= kMaxDepth)
                SR::Raise<System::Exception>("%s", kTooDeep);
            Ref<JsonNode> node;
            if (c == u'{')
                node = SR::New<JsonObjectNode>();
            else
                node = SR::New<JsonArrayNode>();
            stack->Push(node);
            // The new container joins its parent as soon as it opens and is filled afterwards. In
            // an object it needs a name; without one it is not added.
            if (!current.IsNull())
            {
                const Ref<System::String> name = trimmedName();
                if (isArray())
                    current->Add(node);
                else if (name->GetLength() > 0)
                    current->Add(name, node);
            }
            tokenName.clear();
            token.clear();
            current = node;
            break;
        }
        case u'}':
        case u']':
            if (quoted)
            {
                token += c;
                break;
            }
            if (stack->Count() == 0)
                SR::Raise<System::Exception>("%s", kTooManyClosing);
            stack->Pop();
            // The last value has no comma after it, so the closing bracket has to store it. An
            // empty token adds nothing, which keeps [] without elements.
            if (!token.empty())
            {
                const Ref<System::String> name = trimmedName();
                if (isArray())
                    current->Add(SR::New<JsonValueNode>(Text(token)));
                else if (name->GetLength() > 0)
                    current->Add(name, SR::New<JsonValueNode>(Text(token)));
            }
            tokenName.clear();
            // When the outermost container closes, current stays on it, and that is the node Parse
            // returns.
            if (stack->Count() > 0)
                current = stack->Peek();
            token.clear();
            break;
        case u':':
            if (quoted)
            {
                token += c;
                break;
            }
            // What was gathered up to the colon was the name. In {"a":1} the token "a" moves to
            // tokenName here, "1" is gathered next, and the closing brace adds it under that name.
            tokenName = token;
            token.clear();
            break;
        case u',':
            if (quoted)
            {
                token += c;
                break;
            }
            if (!token.empty())
            {
                // The name is not trimmed on this path; a named value before any container has
                // none to go to, which raises NullReferenceException here.
                if (isArray())
                    current->Add(SR::New<JsonValueNode>(Text(token)));
                else if (!tokenName.empty())
                    current->Add(Text(tokenName), SR::New<JsonValueNode>(Text(token)));
            }
            tokenName.clear();
            token.clear();
            break;
        case u'"':
            quoted = !quoted;
            break;
        // Raw line breaks are dropped even inside quotes; a line break that belongs to a string
        // has to be written as an escape.
        case u'\n':
        case u'\r':
            break;
        case u' ':
        case u'\t':
            // Blanks outside quotes never reach the token, so unquoted numbers and words need no
            // trimming.
            if (quoted)
                token += c;
            break;
        case u'\\':
            // Steps onto the escaped character, which keeps an escaped quotation mark from
            // flipping the quoted state. Outside quotes both characters are skipped.
            ++i;
            if (quoted)
            {
                if (i >= json.size())
                    SR::Raise<System::IndexOutOfRangeException>();
                const char16_t escaped = json[i];
                if (escaped == u'u')
                {
                    // At this point i is below json.size(), so the unsigned subtraction cannot
                    // wrap. Exactly four characters must follow the letter.
                    if (json.size() - (i + 1) < 4)
                        SR::Raise<System::ArgumentOutOfRangeException>(
                            "Index and length must refer to a location within the string.");
                    token += ParseHexUnit(json.substr(i + 1, 4));
                    // Moves to the last digit, and the loop's own step then passes it. A character
                    // outside the 16-bit range arrives as two such escapes, whose units are
                    // appended one after the other.
                    i += 4;
                }
                else
                {
                    // Any other escaped character stands for itself.
                    const char16_t plain = JsonEscapedCharacter(escaped);
                    token += plain != 0 ? plain : escaped;
                }
            }
            break;
        default:
            token += c;
            break;
        }
    }
    if (quoted)
        SR::Raise<System::Exception>("%s", kUnbalancedQuotes);
    return current;
}

// --- Binary form ---------------------------------------------------------------------------------

JsonBinaryWriter::JsonBinaryWriter(Ref<System::IO::Stream> stream)
    : m_Stream(stream)
    , m_Buffer(ByteArray::New(256))
{
}

// The stream takes managed arrays, so native bytes are copied over first. With the 256-byte array,
// 600 bytes go out as 256, 256 and 88.
void JsonBinaryWriter::WriteBytes(const uint8_t* data, int32_t count)
{
    // Through one scratch array, a chunk at a time.
    while (count > 0)
    {
        const int32_t chunk = std::min(count, m_Buffer->GetLength());
        std::memcpy(m_Buffer->Data(), data, static_cast<size_t>(chunk));
        m_Stream->Write(m_Buffer, 0, chunk);
        data += chunk;
        count -= chunk;
    }
}

// Lowest byte first whatever the machine's own order, as ReadInt32 expects: 1 is written as 01 00
// 00 00.
void JsonBinaryWriter::WriteInt32(int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    WriteBytes(bytes, 4);
}

// The bit pattern is stored, not a converted number, so every float comes back exactly, NaN and
// negative zero included.
void JsonBinaryWriter::WriteFloat(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    WriteInt32(static_cast<int32_t>(bits));
}

void JsonBinaryWriter::WriteDouble(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(bits >> (8 * i));
    WriteBytes(bytes, 8);
}

void JsonBinaryWriter::WriteBool(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    WriteBytes(&byte, 1);
}

// The length in UTF-8 bytes comes first, in groups of seven bits, lowest group first, with the top
// bit set while more follow. For 300 the groups are 300 & 127 = 44 and 300 >> 7 = 2, written as AC
// 02. Null is written as empty text and so comes back as empty.
void JsonBinaryWriter::WriteString(const Ref<System::String>& text)
{
    const std::string utf8 = text.IsNull() ? std::string() : text->ToUTF8();
    std::string bytes;
    uint32_t length = static_cast<uint32_t>(utf8.size());
    // The loop body runs at least once, so empty text still writes one length byte. Deserialize
    // relies on this when it reckons two bytes as the least an object member takes.
    do
    {
        const uint8_t group = length & 0x7F;
        length >>= 7;
        bytes += static_cast<char>(length != 0 ? (group | 0x80) : group);
    } while (length != 0);
    bytes += utf8;
    WriteBytes(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

JsonBinaryReader::JsonBinaryReader(Ref<System::IO::Stream> stream)
    : m_Stream(stream)
    , m_Buffer(ByteArray::New(4096))
{
}

// A stream that cannot seek cannot tell what remains, so it reports the largest number. CheckCount
// then lets every count through, and a short stream shows only when ReadBytes reaches its end.
int64_t JsonBinaryReader::BytesLeft()
{
    if (!m_Stream->get_CanSeek())
        return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(0, m_Stream->get_Length() - m_Stream->get_Position());
}

void JsonBinaryReader::ReadBytes(uint8_t* data, int32_t count)
{
    while (count > 0)
    {
        const int32_t chunk = std::min(count, m_Buffer->GetLength());
        // A stream may deliver less than was asked for, so the loop advances by what really came;
        // zero or less means the end and raises.
        const int32_t read = m_Stream->Read(m_Buffer, 0, chunk);
        if (read <= 0)
            SR::Raise<System::IO::EndOfStreamException>("Unable to read beyond the end of the stream.");
        std::memcpy(data, m_Buffer->Data(), static_cast<size_t>(read));
        data += read;
        count -= read;
    }
}

// Compares a count read from the data with the bytes that remain, before the caller allocates or
// loops on it. The product is formed in 64 bits, since a large count times itemBytes could
// overflow 32.
void JsonBinaryReader::CheckCount(int32_t count, int32_t itemBytes)
{
    if (count > 0 && int64_t(count) * itemBytes > BytesLeft())
        SR::Raise<System::IO::EndOfStreamException>("Unable to read beyond the end of the stream.");
}

uint8_t JsonBinaryReader::ReadByte()
{
    uint8_t byte = 0;
    ReadBytes(&byte, 1);
    return byte;
}

int32_t JsonBinaryReader::ReadInt32()
{
    uint8_t bytes[4];
    ReadBytes(bytes, 4);
    return static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                uint32_t(bytes[3]) << 24);
}

float JsonBinaryReader::ReadFloat()
{
    const uint32_t bits = static_cast<uint32_t>(ReadInt32());
    float value = 0;
    std::memcpy(&value, &bits, 4);
    return value;
}

double JsonBinaryReader::ReadDouble()
{
    uint8_t bytes[8];
    ReadBytes(bytes, 8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(bytes[i]) << (8 * i);
    double value = 0;
    std::memcpy(&value, &bits, 8);
    return value;
}

Ref<System::String> JsonBinaryReader::ReadString()
{
    uint32_t length = 0;
    for (int shift = 0;; shift += 7)
    {
        // Shifts of 0, 7, 14, 21 and 28 make five bytes at most; a sixth raises. The bytes AC 02
        // give 44 + (2 << 7) = 300.
        if (shift > 28)
            SR::Raise<System::FormatException>("Too many bytes in what should have been a 7 bit encoded Int32.");
        const uint8_t byte = ReadByte();
        length |= uint32_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            break;
    }
    // A larger length would turn negative in the casts below.
    if (length > uint32_t(std::numeric_limits<int32_t>::max()))
        SR::Raise<System::IO::IOException>("The string length is invalid.");
    // Has to come before the string is created, so that a false length cannot cause a huge
    // allocation.
    CheckCount(static_cast<int32_t>(length), 1);
    std::string utf8(length, '\0');
    ReadBytes(reinterpret_cast<uint8_t*>(utf8.data()), static_cast<int32_t>(length));
    return System::String::New(utf8.data(), utf8.size());
}

// The count goes ahead of the elements because the format has no end mark; Deserialize reads
// exactly that many.
void JsonArrayNode::Serialize(JsonBinaryWriter& writer)
{
    writer.WriteTag(JsonBinaryTag::Array);
    writer.WriteInt32(items->Count());
    for (int32_t i = 0; i < items->Count(); ++i)
        (*items)[i]->Serialize(writer);
}

// Each member is its name followed directly by its value, the order in which Deserialize reads
// them.
void JsonObjectNode::Serialize(JsonBinaryWriter& writer)
{
    writer.WriteTag(JsonBinaryTag::Object);
    writer.WriteInt32(members->Count());
    members->ForEach([&](const Ref<System::String>& name, const Ref<JsonNode>& value) {
        writer.WriteString(name);
        value->Serialize(writer);
    });
}

// Picks the first type whose parsed value formats back to exactly the stored characters, trying
// Integer, Float, Double and Boolean in turn. "42" becomes an Integer, and "1.5" fails as an
// integer, because GetInt gives 0, but passes as a Float. "007" would come back as "7", so it
// stays Text and keeps its zeros.
void JsonValueNode::Serialize(JsonBinaryWriter& writer)
{
    // The trial values are written into a separate node because the setters overwrite the text,
    // and this node's own text must survive.
    Ref<JsonValueNode> scratch = SR::New<JsonValueNode>(System::String::Empty());
    const int32_t integer = GetInt();
    scratch->SetInt(integer);
    if (TextEquals(scratch->text, text))
    {
        writer.WriteTag(JsonBinaryTag::Integer);
        writer.WriteInt32(integer);
        return;
    }
    const float single = GetFloat();
    scratch->SetFloat(single);
    if (TextEquals(scratch->text, text))
    {
        writer.WriteTag(JsonBinaryTag::Float);
        writer.WriteFloat(single);
        return;
    }
    const double number = GetDouble();
    scratch->SetDouble(number);
    if (TextEquals(scratch->text, text))
    {
        writer.WriteTag(JsonBinaryTag::Double);
        writer.WriteDouble(number);
        return;
    }
    // GetBool calls most other text true, so only the comparison tells a real boolean. It is
    // exact: "True" would come back as "true" and is stored as Text.
    const bool flag = GetBool();
    scratch->SetBool(flag);
    if (TextEquals(scratch->text, text))
    {
        writer.WriteTag(JsonBinaryTag::Boolean);
        writer.WriteBool(flag);
        return;
    }
    writer.WriteTag(JsonBinaryTag::Text);
    writer.WriteString(text);
}

Ref<JsonNode> JsonNode::Deserialize(JsonBinaryReader& reader)
{
    return Deserialize(reader, 0);
}

// The depth is the number of containers around this node. The check in both container cases stops
// the recursion at kMaxDepth levels, while plain values are still accepted at that depth.
Ref<JsonNode> JsonNode::Deserialize(JsonBinaryReader& reader, int32_t depth)
{
    const uint8_t tag = reader.ReadByte();
    switch (static_cast<JsonBinaryTag>(tag))
    {
    case JsonBinaryTag::Array: {
        if (depth >= kMaxDepth)
            SR::Raise<System::Exception>("%s", kTooDeep);
        const int32_t count = reader.ReadInt32();
        // Every element takes at least its tag byte.
        reader.CheckCount(count, 1);
        Ref<JsonArrayNode> array = SR::New<JsonArrayNode>();
        for (int32_t i = 0; i < count; ++i)
            array->Add(Deserialize(reader, depth + 1));
        return array;
    }
    case JsonBinaryTag::Object: {
        if (depth >= kMaxDepth)
            SR::Raise<System::Exception>("%s", kTooDeep);
        const int32_t count = reader.ReadInt32();
        // Every member takes at least its key's length byte and its value's tag byte.
        reader.CheckCount(count, 2);
        Ref<JsonObjectNode> object = SR::New<JsonObjectNode>();
        for (int32_t i = 0; i < count; ++i)
        {
            // Name and value are read in separate statements because C++ does not fix the order in
            // which call arguments are evaluated, and the stream holds the name first.
            const Ref<System::String> name = reader.ReadString();
            const Ref<JsonNode> value = Deserialize(reader, depth + 1);
            // Adding goes through the object's usual rule, so a member stored with an empty name
            // gets a new GUID as its key.
            object->Add(name, value);
        }
        return object;
    }
    case JsonBinaryTag::Text:
        return SR::New<JsonValueNode>(reader.ReadString());
    case JsonBinaryTag::Integer:
        return SR::New<JsonValueNode>(reader.ReadInt32());
    case JsonBinaryTag::Double:
        return SR::New<JsonValueNode>(reader.ReadDouble());
    case JsonBinaryTag::Boolean:
        return SR::New<JsonValueNode>(reader.ReadBool());
    case JsonBinaryTag::Float:
        return SR::New<JsonValueNode>(reader.ReadFloat());
    }
    // The switch has no default; a tag that matches none of the cases falls through to here.
    SR::Raise<System::Exception>("%s%d", kUnknownTag, int(tag));
}

// Takes over the stream: it is disposed of after success and after a failure alike, so the caller
// cannot read on behind the node. Only a null stream raises before that.
Ref<JsonNode> JsonNode::ReadBinary(Ref<System::IO::Stream> stream)
{
    if (stream.IsNull())
        SR::Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: input");
    Ref<JsonNode> node;
    try
    {
        JsonBinaryReader reader(stream);
        node = Deserialize(reader);
    }
    catch (...)
    {
        stream->Dispose();
        throw;
    }
    stream->Dispose();
    return node;
}

Ref<JsonNode> JsonNode::ReadBinaryBase64(Ref<System::String> text)
{
    if (text.IsNull())
        SR::Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: s");
    Ref<System::IO::MemoryStream> stream = SR::New<System::IO::MemoryStream>(DecodeBase64(Units(text)));
    stream->set_Position(0);
    return ReadBinary(stream);
}

// Unlike ReadBinary, this leaves the stream open, and the caller stays responsible for it.
void JsonNode::WriteBinary(Ref<System::IO::Stream> stream)
{
    if (stream.IsNull())
        SR::Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: output");
    JsonBinaryWriter writer(stream);
    Serialize(writer);
}

void JsonNode::WriteCompressed(Ref<System::IO::Stream>)
{
    RefuseCompression();
}
void JsonNode::WriteCompressedFile(Ref<System::String>)
{
    RefuseCompression();
}
Ref<System::String> JsonNode::WriteCompressedBase64()
{
    RefuseCompression();
}
Ref<JsonNode> JsonNode::ReadCompressed(Ref<System::IO::Stream>)
{
    RefuseCompression();
}
Ref<JsonNode> JsonNode::ReadCompressedFile(Ref<System::String>)
{
    RefuseCompression();
}
Ref<JsonNode> JsonNode::ReadCompressedBase64(Ref<System::String>)
{
    RefuseCompression();
}

// --- JsonArrayNode -------------------------------------------------------------------------------

Ref<JsonNode> JsonArrayNode::get_ItemAt(int32_t index)
{
    // A miss gives a pending node without a key. Writing through it appends, so using index 7 of a
    // two-element array puts the new element at index 2.
    if (index < 0 || index >= items->Count())
        return SR::New<JsonPendingNode>(Ref<JsonNode>(this), nullptr);
    return (*items)[index];
}

// An index outside the array appends instead of raising, and no gap is filled: the element's final
// index may differ from the one given.
void JsonArrayNode::set_ItemAt(int32_t index, Ref<JsonNode> node)
{
    if (index < 0 || index >= items->Count())
        items->Add(node);
    else
        (*items)[index] = node;
}

// Arrays have no keys, so the key is dropped and a write through the pending node appends.
Ref<JsonNode> JsonArrayNode::get_ItemByKey(Ref<System::String>)
{
    return SR::New<JsonPendingNode>(Ref<JsonNode>(this), nullptr);
}

void JsonArrayNode::set_ItemByKey(Ref<System::String>, Ref<JsonNode> node)
{
    items->Add(node);
}

// The base class's unnamed Add ends here too, with an empty key that is ignored.
void JsonArrayNode::Add(Ref<System::String>, Ref<JsonNode> node)
{
    items->Add(node);
}

Ref<JsonNode> JsonArrayNode::Remove(int32_t index)
{
    if (index < 0 || index >= items->Count())
        return nullptr;
    Ref<JsonNode> removed = (*items)[index];
    items->RemoveAt(index);
    return removed;
}

// Removes the first occurrence of this very object; an equal value in another node does not match.
// The argument is returned whether or not it was found, where JsonObjectNode returns null for a
// miss.
Ref<JsonNode> JsonArrayNode::Remove(Ref<JsonNode> node)
{
    for (int32_t i = 0; i < items->Count(); ++i)
    {
        if ((*items)[i].GetObject() == node.GetObject())
        {
            items->RemoveAt(i);
            break;
        }
    }
    return node;
}

// A new list over the same nodes: adding to or removing from it leaves the array alone, but
// changes to the nodes show in both.
Ref<JsonNode::NodeList> JsonArrayNode::get_Children()
{
    Ref<NodeList> children = NodeList::New();
    for (int32_t i = 0; i < items->Count(); ++i)
        children->Add((*items)[i]);
    return children;
}

Ref<System::String> JsonArrayNode::ToText()
{
    std::u16string out = u"[";
    for (int32_t i = 0; i < items->Count(); ++i)
    {
        if (i > 0)
            out += u',';
        out += Units((*items)[i]->ToText());
    }
    out += u']';
    return Text(out);
}

// The prefix is the indentation of the line this container starts on. It is put before the closing
// bracket only, since the caller has already written the line up to the opening one. Children get
// the prefix plus one kIndent.
Ref<System::String> JsonArrayNode::ToIndentedText(Ref<System::String> prefix)
{
    const std::u16string inner = std::u16string(Units(prefix)) + std::u16string(kIndent);
    const Ref<System::String> innerPrefix = Text(inner);
    std::u16string out = u"[";
    for (int32_t i = 0; i < items->Count(); ++i)
    {
        if (i > 0)
            out += u',';
        out += u'\n';
        out += inner;
        out += Units((*items)[i]->ToIndentedText(innerPrefix));
    }
    out += u'\n';
    out += Units(prefix);
    out += u']';
    return Text(out);
}

// --- JsonObjectNode ------------------------------------------------------------------------------

int32_t JsonObjectNode::SlotOf(int32_t index)
{
    // Turns a position among the live members into a slot of the dictionary's own arrays.
    // members->count covers every slot used so far, and a negative hash marks a freed one, so the
    // two numbers drift apart after a removal. With three members added and the first removed,
    // index 0 skips slot 0 and gives slot 1. Each call scans from the start, so a loop over all
    // indices takes quadratic time.
    if (index < 0 || index >= members->Count())
        return -1;
    int32_t seen = 0;
    for (int32_t slot = 0; slot < members->count; ++slot)
    {
        if ((*members->hashes)[slot] < 0)
            continue;
        if (seen++ == index)
            return slot;
    }
    return -1;
}

Ref<System::String> JsonObjectNode::KeyAt(int32_t index)
{
    const int32_t slot = SlotOf(index);
    return slot < 0 ? Ref<System::String>() : (*members->keys)[slot];
}

// A missing key gives a pending node that remembers it, so root["a"]["b"] can be written before
// "a" exists. The lookup alone does not change the object.
Ref<JsonNode> JsonObjectNode::get_ItemByKey(Ref<System::String> key)
{
    Ref<JsonNode> value;
    if (members->TryGetValue(key, value))
        return value;
    return SR::New<JsonPendingNode>(Ref<JsonNode>(this), key);
}

// Uses the key as given; only Add replaces an empty key.
void JsonObjectNode::set_ItemByKey(Ref<System::String> key, Ref<JsonNode> node)
{
    members->Set(key, node);
}

void JsonObjectNode::Add(Ref<System::String> key, Ref<JsonNode> node)
{
    // Members without a name get a random key of their own, so several of them do not overwrite
    // one another.
    if (System::String::IsNullOrEmpty(key))
        key = System::Guid::NewGuid().ToString();
    members->Set(key, node);
}

// Outside the range this gives plain null, not a pending node as the array does, because there is
// no key under which a later write could be stored.
Ref<JsonNode> JsonObjectNode::get_ItemAt(int32_t index)
{
    const int32_t slot = SlotOf(index);
    return slot < 0 ? Ref<JsonNode>() : (*members->values)[slot];
}

// Replaces the value in its slot and keeps the key and the position; an index outside the range is
// ignored.
void JsonObjectNode::set_ItemAt(int32_t index, Ref<JsonNode> node)
{
    const int32_t slot = SlotOf(index);
    if (slot >= 0)
        (*members->values)[slot] = node;
}

Ref<JsonNode> JsonObjectNode::Remove(Ref<System::String> key)
{
    Ref<JsonNode> value;
    if (!members->TryGetValue(key, value))
        return nullptr;
    members->Remove(key);
    return value;
}

Ref<JsonNode> JsonObjectNode::Remove(int32_t index)
{
    const int32_t slot = SlotOf(index);
    if (slot < 0)
        return nullptr;
    // Key and value are held in own references before Remove, which is free to clear or reuse the
    // slot.
    const Ref<System::String> key = (*members->keys)[slot];
    Ref<JsonNode> value = (*members->values)[slot];
    members->Remove(key);
    return value;
}

Ref<JsonNode> JsonObjectNode::Remove(Ref<JsonNode> node)
{
    for (int32_t slot = 0; slot < members->count; ++slot)
    {
        // A freed slot may still hold an old value, so its hash is tested before the value is
        // compared.
        if ((*members->hashes)[slot] >= 0 && (*members->values)[slot].GetObject() == node.GetObject())
        {
            const Ref<System::String> key = (*members->keys)[slot];
            members->Remove(key);
            // Returns at once, because the table has just changed and the scan must not go on over
            // it. Only the first member holding this node is removed.
            return node;
        }
    }
    return nullptr;
}

Ref<JsonNode::NodeList> JsonObjectNode::get_Children()
{
    Ref<NodeList> children = NodeList::New();
    members->ForEach([&](const Ref<System::String>&, const Ref<JsonNode>& value) { children->Add(value); });
    return children;
}

Ref<System::String> JsonObjectNode::ToText()
{
    std::u16string out = u"{";
    bool first = true;
    members->ForEach([&](const Ref<System::String>& name, const Ref<JsonNode>& value) {
        if (!first)
            out += u',';
        first = false;
        AppendQuoted(out, name);
        out += u':';
        // The child's text is already complete JSON, quotes included, and must not be escaped
        // again; only the name is.
        out += Units(value->ToText());
    });
    out += u'}';
    return Text(out);
}

Ref<System::String> JsonObjectNode::ToIndentedText(Ref<System::String> prefix)
{
    const std::u16string inner = std::u16string(Units(prefix)) + std::u16string(kIndent);
    const Ref<System::String> innerPrefix = Text(inner);
    std::u16string out = u"{";
    bool first = true;
    members->ForEach([&](const Ref<System::String>& name, const Ref<JsonNode>& value) {
        if (!first)
            out += u',';
        first = false;
        out += u'\n';
        out += inner;
        AppendQuoted(out, name);
        out += u": ";
        out += Units(value->ToIndentedText(innerPrefix));
    });
    out += u'\n';
    out += Units(prefix);
    out += u'}';
    return Text(out);
}

// --- JsonValueNode -------------------------------------------------------------------------------

Ref<System::String> JsonValueNode::ToText()
{
    // Numbers and booleans are quoted as well, so 42 is written as "42". Parse drops the quotes,
    // so the value reads back as the same text.
    std::u16string out;
    AppendQuoted(out, text);
    return Text(out);
}

Ref<System::String> JsonValueNode::ToIndentedText(Ref<System::String>)
{
    return ToText();
}

// --- JsonPendingNode -----------------------------------------------------------------------------

void JsonPendingNode::Attach(Ref<JsonNode> node)
{
    // Once attached the parent link is gone and later writes go nowhere.
    if (parent.IsNull())
        return;
    // The link is cut before the owner is called, so this node attaches once at most, and the
    // local reference keeps the owner alive meanwhile. The owner may be pending itself: for
    // root["a"]["b"]["c"] = v the innermost pending node builds {c: v}, its owner wraps that as
    // {b: {c: v}}, and this lands in root under "a".
    const Ref<JsonNode> owner = parent;
    parent = nullptr;
    // Without a key the lookup was by index or on an array, so the node is added unnamed.
    if (key.IsNull())
        owner->Add(node);
    else
        owner->Add(key, node);
}

// Looking further down only lengthens the chain of pending nodes; nothing is attached until a
// write or a typed read.
Ref<JsonNode> JsonPendingNode::get_ItemAt(int32_t)
{
    return SR::New<JsonPendingNode>(Ref<JsonNode>(this), nullptr);
}

// An index is what makes the missing node an array. The index itself is ignored: the array is new,
// so the node becomes its first element.
void JsonPendingNode::set_ItemAt(int32_t, Ref<JsonNode> node)
{
    Ref<JsonArrayNode> array = SR::New<JsonArrayNode>();
    array->Add(node);
    Attach(array);
}

Ref<JsonNode> JsonPendingNode::get_ItemByKey(Ref<System::String> memberKey)
{
    return SR::New<JsonPendingNode>(Ref<JsonNode>(this), memberKey);
}

// A key is what makes the missing node an object, created with this one member and then attached
// to the parent.
void JsonPendingNode::set_ItemByKey(Ref<System::String> memberKey, Ref<JsonNode> node)
{
    Ref<JsonObjectNode> object = SR::New<JsonObjectNode>();
    object->Add(memberKey, node);
    Attach(object);
}

void JsonPendingNode::Add(Ref<System::String> memberKey, Ref<JsonNode> node)
{
    set_ItemByKey(memberKey, node);
}

void JsonPendingNode::Add(Ref<JsonNode> node)
{
    // The 0 is only a filler, since set_ItemAt does not look at the index.
    set_ItemAt(0, node);
}

// Reading a missing node as a number or boolean also creates it: the default is attached to the
// parent and appears in later output. Code that only wants to know whether a member exists should
// compare with null instead.
int32_t JsonPendingNode::GetInt()
{
    Attach(SR::New<JsonValueNode>(int32_t(0)));
    return 0;
}
void JsonPendingNode::SetInt(int32_t value)
{
    Attach(SR::New<JsonValueNode>(value));
}
float JsonPendingNode::GetFloat()
{
    Attach(SR::New<JsonValueNode>(0.0f));
    return 0;
}
void JsonPendingNode::SetFloat(float value)
{
    Attach(SR::New<JsonValueNode>(value));
}
double JsonPendingNode::GetDouble()
{
    Attach(SR::New<JsonValueNode>(0.0));
    return 0;
}
void JsonPendingNode::SetDouble(double value)
{
    Attach(SR::New<JsonValueNode>(value));
}
bool JsonPendingNode::GetBool()
{
    Attach(SR::New<JsonValueNode>(false));
    return false;
}
void JsonPendingNode::SetBool(bool value)
{
    Attach(SR::New<JsonValueNode>(value));
}

// The array returned is the one just attached, so what the caller adds to it ends up in the tree.
// get_AsObjectNode does the same with an object.
Ref<JsonArrayNode> JsonPendingNode::get_AsArrayNode()
{
    Ref<JsonArrayNode> array = SR::New<JsonArrayNode>();
    Attach(array);
    return array;
}

Ref<JsonObjectNode> JsonPendingNode::get_AsObjectNode()
{
    Ref<JsonObjectNode> object = SR::New<JsonObjectNode>();
    Attach(object);
    return object;
}

// A node that was never attached has no text, and asking for it attaches nothing, in contrast to
// the typed getters.
Ref<System::String> JsonPendingNode::ToIndentedText(Ref<System::String>)
{
    return System::String::Empty();
}

Ref<System::String> JsonPendingNode::ToText()
{
    return System::String::Empty();
}

} // namespace Game
