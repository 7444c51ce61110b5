#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/Text/ManagedStringBuilder.h"

#include <cstdint>

// The platform service bridge's compact JSON codec, with number rules of its own: Deserialize turns
// a text into a map from text keys to values, a list, a text, a 64-bit integer (a number without a
// full stop), a double, a bool or null; Serialize writes such values (and any other object as the
// JSON string of its text form) without spaces. The reader is forgiving: malformed structure gives
// null or a partial value, never a message; reading past the end raises OverflowException and a
// broken \u escape FormatException. A colon where an array element belongs, or nesting deeper than
// kMaxDepth, fails the whole document with null. Any thread, one parser or writer per call.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Reads one document: one UTF-16 unit of look-ahead, never going back.
class JsonTextParser final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(JsonTextParser, System::Object, "Game", "JsonTextParser")
    JsonTextParser() = default;
    explicit JsonTextParser(Ref<System::String> text) : json(text) {}

    // The value of the first token; the text after it is not looked at.
    Ref<System::Object> Parse();
    MIREL_METHOD(Parse)

    MIREL_FIELD_F(Ref<System::String>, json, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, position, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, depth, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    // Set once the document is refused; every level then gives null.
    MIREL_FIELD_F(bool, failed, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // The twelve token kinds, numbered as the value dispatch indexes them.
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

private:
    bool AtEnd() const;
    char16_t Peek() const;
    char16_t Next();
    void Skip();
    void SkipWhiteSpace();
    Token NextToken();
    Ref<System::String> NextWord();
    Ref<System::Object> ValueByToken(Token token);
    // An object or an array one level deeper; past the limit the document fails.
    Ref<System::Object> ParseNested(bool isObject);
    Ref<System::Object> ParseObject();
    Ref<System::Object> ParseArray();
    Ref<System::String> ParseString();
    Ref<System::Object> ParseNumber();
};

// Appends one value's JSON text to its builder.
class JsonTextWriter final : public System::Object
{
    MIREL_CLASS(JsonTextWriter, System::Object, "Game", "JsonTextWriter")

    void WriteValue(Ref<System::Object> value);
    void WriteString(Ref<System::String> text);
    Ref<System::String> GetText();
    MIREL_METHOD(WriteValue)
    MIREL_METHOD(WriteString)
    MIREL_METHOD(GetText)

    MIREL_FIELD_F(Ref<System::Text::StringBuilder>, builder,
                  Mirel::ScriptRuntime::kFieldPrivate) = Mirel::ScriptRuntime::New<System::Text::StringBuilder>();

private:
    void Append(const char* ascii);
    void WriteNumber(System::Object* boxed);
    // False when the value is no kind of list or dictionary the writer walks.
    bool WriteCollection(System::Object* value);
};

class JsonText final : public System::Object
{
    MIREL_CLASS(JsonText, System::Object, "Game", "JsonText")
    using Map = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;
    using ValueList = System::Collections::Generic::List<Ref<System::Object>>;

    // Objects and arrays nested deeper than this fail the document: the parser recurses per level.
    static constexpr int32_t kMaxDepth = 256;

    // Null for a null text, without parsing.
    static Ref<System::Object> Deserialize(Ref<System::String> text);
    // Never fails on its own; non-finite numbers, which JSON cannot hold, are written as null.
    static Ref<System::String> Serialize(Ref<System::Object> value);
    MIREL_METHOD(Deserialize)
    MIREL_METHOD(Serialize)
};

} // namespace Game
