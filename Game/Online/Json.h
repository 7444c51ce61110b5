#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/Text/ManagedStringBuilder.h"

#include <cstdint>

// The game's two JSON codecs for plain values, one parser and one writer with the syntax as an
// option: Json (the general one, any Unicode white space between tokens) and PluginJsonCodec (the
// native plugins' messages, JSON's four white-space characters only). Decoding turns a text into a
// map from text keys to values, a list of values, a text, a 64-bit integer (a number without a
// decimal point), a double, a bool or null. It is lenient: malformed structure yields null at the
// level that holds it, commas are optional, the first complete value is taken and the rest
// ignored. Reading past the end of the text raises OverflowException and a \u escape without four
// hexadecimal digits FormatException; the failure passes to the caller. A document nested deeper
// than kMaxDepth, where the stack would run out, reads as null with one warning. Encoding writes
// no spaces, escapes every unit outside printable ASCII, and numbers with a decimal point
// whatever the device's language; a list or map nested deeper than kMaxDepth (one that holds
// itself included) is written as null, with one warning a writer, so what it writes reads back.
// Any thread, one parser or writer each.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

// Reads one JSON value from its text, one UTF-16 unit at a time, without going back.
class JsonParser final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(JsonParser, System::Object, "Game.Online", "JsonParser")
    using Map = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;
    using ValueList = System::Collections::Generic::List<Ref<System::Object>>;

    // Objects and arrays nested deeper than this are refused.
    static constexpr int32_t kMaxDepth = 256;

    JsonParser() = default;
    JsonParser(Ref<System::String> text, bool pluginSyntax) : json(text), pluginSyntax(pluginSyntax) {}

    MIREL_FIELD_F(Ref<System::String>, json, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, position, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, depth, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    // Only JSON's four white-space characters separate tokens.
    MIREL_FIELD_F(bool, pluginSyntax, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Set once the nesting limit is passed; every level then gives null.
    MIREL_FIELD_F(bool, tooDeep, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // The value of the first token.
    Ref<System::Object> ParseValue();
    MIREL_METHOD(ParseValue)

    enum class Token
    {
        None,
        ObjectStart,
        ObjectEnd,
        ArrayStart,
        ArrayEnd,
        Colon,
        Comma,
        String,
        Number,
        True,
        False,
        Null,
    };

private:
    bool IsSeparator(char16_t c) const;
    bool AtEnd() const;
    char16_t Peek() const;
    char16_t Read();
    Token NextToken();
    Ref<System::String> NextWord();
    Ref<System::Object> ParseByToken(Token token);
    // An object or an array, one level deeper.
    Ref<System::Object> ParseNested(bool isObject);
    Ref<System::Object> ParseObject();
    Ref<System::Object> ParseArray();
    Ref<System::String> ParseString();
    Ref<System::Object> ParseNumber();
};

// Appends the JSON text of values to one builder. Floating-point numbers are written as the
// shortest text that reads back to the same value, or, in the plugin syntax, as their default text
// form (7 significant digits for a float, 15 for a double).
class JsonWriter final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(JsonWriter, System::Object, "Game.Online", "JsonWriter")
    JsonWriter() = default;
    explicit JsonWriter(bool pluginSyntax) : pluginSyntax(pluginSyntax) {}

    MIREL_FIELD_F(Ref<System::Text::StringBuilder>, builder, Mirel::ScriptRuntime::kFieldPrivate) =
        Mirel::ScriptRuntime::New<System::Text::StringBuilder>();
    MIREL_FIELD_F(bool, pluginSyntax, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Whether a value passed the nesting limit: the writer warns once.
    MIREL_FIELD_F(bool, tooDeep, Mirel::ScriptRuntime::kFieldPrivate) = false;

    void WriteValue(Ref<System::Object> value);
    void WriteString(Ref<System::String> text);
    Ref<System::String> GetText();
    MIREL_METHOD(WriteValue)
    MIREL_METHOD(WriteString)
    MIREL_METHOD(GetText)

public:
    // Writes values' text into one native buffer that grows by doubling and that the thread keeps
    // between texts (Json.cpp): the codecs make their text from it directly, the writer appends it
    // to its builder at once.
    struct Output;
};

// The plugin syntax's parser and writer are the shared ones with that option set.
using PluginJsonParser = JsonParser;
using PluginJsonWriter = JsonWriter;

class Json final : public System::Object
{
    MIREL_CLASS(Json, System::Object, "Game.Online", "Json")

    // Null for a null text; otherwise the value a parser over the text reads.
    static Ref<System::Object> Deserialize(Ref<System::String> text);
    static Ref<System::String> Serialize(Ref<System::Object> value);
    MIREL_METHOD(Deserialize)
    MIREL_METHOD(Serialize)
};

// The codec of the native plugins' messages.
class PluginJsonCodec final : public System::Object
{
    MIREL_CLASS(PluginJsonCodec, System::Object, "Game.Online", "PluginJsonCodec")

    // Null for a null text; otherwise the value a parser over the text reads.
    static Ref<System::Object> Decode(Ref<System::String> text);
    static Ref<System::String> Encode(Ref<System::Object> value);
    MIREL_METHOD(Decode)
    MIREL_METHOD(Encode)
};

} // namespace Game::Online
