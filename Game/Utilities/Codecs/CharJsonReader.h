#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// A JSON codec over dynamically typed values. CharJsonReader.Decode turns a text into hash tables,
// array lists, strings, doubles, booleans and nulls by recursive descent with one token of look-
// ahead; a malformed string or container becomes null where it stands and the decode goes on, and
// only a text whose first token starts no value fails as a whole. The index where the last decode
// failed, and the text around it, stay for the caller to show. Containers nested deeper than
// kMaxDepth fail the whole decode at the opener that goes too deep, rather than running the stack
// out. Encode writes such values back, with typed arrays, string-keyed string and double
// dictionaries and every plain number. The last-error state is process-wide: main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class CharJsonReader final : public System::Object
{
    MIREL_CLASS(CharJsonReader, System::Object, "Game", "CharJsonReader")

    static constexpr int32_t kMaxDepth = 256;

    // Where the last decode of a text failed; -1 after a success.
    MIREL_STATIC_FIELD_F(int32_t, lastErrorIndex, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    // The text last given to Decode, null included.
    MIREL_STATIC_FIELD_F(Ref<System::String>, lastDecodedText, Mirel::ScriptRuntime::kFieldPrivate);

    // The value of the text, or null. A null text gives null and leaves the error index as it
    // was. A number the double parse refuses raises FormatException, a \u escape in the
    // surrogate range ArgumentOutOfRangeException.
    static Ref<System::Object> Decode(Ref<System::String> text);
    // The JSON text of the value, or null when something in it cannot be written.
    static Ref<System::String> Encode(Ref<System::Object> value);
    static bool LastDecodeSucceeded() { return lastErrorIndex == -1; }
    static int32_t GetLastErrorIndex() { return lastErrorIndex; }
    // The last decoded text from 5 characters before the error to 15 after it; empty after a
    // success or when that text is gone.
    static Ref<System::String> GetLastErrorSnippet();
    MIREL_METHOD(Decode)
    MIREL_METHOD(Encode)
    MIREL_METHOD(LastDecodeSucceeded)
    MIREL_METHOD(GetLastErrorIndex)
    MIREL_METHOD(GetLastErrorSnippet)
};

// Typed entries over CharJsonReader.
class CharJsonFacade final : public System::Object
{
    MIREL_CLASS(CharJsonFacade, System::Object, "Game", "CharJsonFacade")

    static Ref<System::String> EncodeText(Ref<System::Collections::Hashtable> value);
    static Ref<System::String> EncodeText(Ref<System::Collections::ArrayList> value);
    static Ref<System::String> EncodeText(Ref<System::Object> value);
    // The decoded value when it is an array list, else null.
    static Ref<System::Collections::ArrayList> DecodeList(Ref<System::String> text);
    // The decoded value when it is a hash table, else null.
    static Ref<System::Collections::Hashtable> DecodeTable(Ref<System::String> text);
    MIREL_METHOD_SIG(EncodeText, Ref<System::String> (*)(Ref<System::Collections::Hashtable>))
    MIREL_METHOD_SIG(EncodeText, Ref<System::String> (*)(Ref<System::Collections::ArrayList>))
    MIREL_METHOD_SIG(EncodeText, Ref<System::String> (*)(Ref<System::Object>))
    MIREL_METHOD(DecodeList)
    MIREL_METHOD(DecodeTable)
};

} // namespace Game
