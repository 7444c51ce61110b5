#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// The game's general JSON reader for plain values: Json.Deserialize turns a text into a map from
// text keys to values, a list of values, a text, a 64-bit integer (a number without a decimal
// point), a double, a bool or null. It is lenient: malformed structure yields null at the level
// that holds it, commas are optional, the first complete value is taken and the rest ignored.
// Reading past the end of the text raises OverflowException, a \u escape without four
// hexadecimal digits FormatException, and so does nesting deeper than kMaxDepth, where the stack
// would run out; the failure passes to the caller. Any thread, one parser each.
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
    explicit JsonParser(Ref<System::String> text) : json(text) {}

    MIREL_FIELD_F(Ref<System::String>, json, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, position, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, depth, Mirel::ScriptRuntime::kFieldPrivate) = 0;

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

class Json final : public System::Object
{
    MIREL_CLASS(Json, System::Object, "Game.Online", "Json")

    // Null for a null text; otherwise the value a parser over the text reads.
    static Ref<System::Object> Deserialize(Ref<System::String> text);
    MIREL_METHOD(Deserialize)
};

} // namespace Game::Online
