#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// System.Text.StringBuilder: a mutable run of UTF-16 units in one managed array that grows by
// doubling, so appending n units costs amortised O(n). Positions and lengths count units; a
// position or length outside the text raises ArgumentOutOfRangeException, as the class library
// does. Appending returns the builder itself, for chains. Any attached thread, one at a time.
namespace System::Text
{

class StringBuilder final : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StringBuilder, Object, "System.Text", "StringBuilder")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)

    using CharArray = Mirel::ScriptRuntime::ManagedArray<char16_t>;
    static constexpr int32_t kDefaultCapacity = 16;

    StringBuilder();
    // A negative capacity raises ArgumentOutOfRangeException.
    explicit StringBuilder(int32_t capacity);
    // Starts with the text (a null text as empty).
    explicit StringBuilder(Ref<String> value);

    MIREL_FIELD_F(Ref<CharArray>, m_ChunkChars, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(int32_t, m_ChunkLength, Mirel::ScriptRuntime::kFieldAssembly);

    int32_t get_Length() const { return m_ChunkLength; }
    // Shortening cuts the text; lengthening pads it with U+0000.
    void set_Length(int32_t length);
    int32_t get_Capacity() const { return m_ChunkChars.IsNull() ? 0 : m_ChunkChars->GetLength(); }
    // IndexOutOfRangeException outside the text.
    char16_t get_Chars(int32_t index) const;
    void set_Chars(int32_t index, char16_t value);

    // A null text appends nothing.
    Ref<StringBuilder> Append(Ref<String> value);
    Ref<StringBuilder> Append(Ref<String> value, int32_t startIndex, int32_t count);
    Ref<StringBuilder> Append(char16_t value);
    Ref<StringBuilder> Append(char16_t value, int32_t repeatCount);
    // The object's ToString (boxed primitives give their invariant text); null appends nothing.
    Ref<StringBuilder> AppendObject(Ref<Object> value);
    Ref<StringBuilder> AppendLine();
    Ref<StringBuilder> AppendLine(Ref<String> value);
    // Composite formatting (TextFormatting.h) of the arguments, appended.
    Ref<StringBuilder> AppendFormat(Ref<String> format, Ref<Mirel::ScriptRuntime::ManagedArray<Ref<Object>>> arguments);
    Ref<StringBuilder> Insert(int32_t index, Ref<String> value);
    Ref<StringBuilder> Remove(int32_t startIndex, int32_t length);
    // Every occurrence, left to right; an empty oldValue raises ArgumentException.
    Ref<StringBuilder> Replace(Ref<String> oldValue, Ref<String> newValue);
    Ref<StringBuilder> Replace(char16_t oldChar, char16_t newChar);
    Ref<StringBuilder> Clear();
    Ref<String> ToString() override;
    Ref<String> ToString(int32_t startIndex, int32_t length);

    MIREL_METHOD(get_Length)
    MIREL_METHOD(set_Length)
    MIREL_METHOD(get_Capacity)
    MIREL_METHOD(get_Chars)
    MIREL_METHOD(set_Chars)
    MIREL_METHOD_SIG(Append, Ref<StringBuilder> (StringBuilder::*)(Ref<String>))
    MIREL_METHOD_SIG(AppendLine, Ref<StringBuilder> (StringBuilder::*)(Ref<String>))
    MIREL_METHOD(AppendFormat)
    MIREL_METHOD(Insert)
    MIREL_METHOD(Remove)
    MIREL_METHOD_SIG(Replace, Ref<StringBuilder> (StringBuilder::*)(Ref<String>, Ref<String>))
    MIREL_METHOD(Clear)
    MIREL_METHOD_SIG(ToString, Ref<String> (StringBuilder::*)())

private:
    char16_t* Reserve(int32_t extra);
    Ref<StringBuilder> AppendUnits(const char16_t* units, int32_t count);
};

} // namespace System::Text
