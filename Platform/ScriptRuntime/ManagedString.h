#pragma once

#include "Platform/ScriptRuntime/ManagedObject.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The core library's string, its comparisons and the UTF-8 and UTF-16 conversions.

namespace Mirel::ScriptRuntime
{

// UTF-8 to UTF-16: returns the number of units written to out, which must hold byteCount units.
// Malformed sequences become U+FFFD.
size_t ConvertUTF8ToUTF16(const char* utf8, size_t byteCount, char16_t* out);
// UTF-16 to UTF-8: out must hold four bytes per unit; returns the bytes written (no terminator).
// An unpaired surrogate becomes U+FFFD.
size_t ConvertUTF16ToUTF8(const char16_t* units, size_t unitCount, char* out);

template <class T>
class ManagedArray;

} // namespace Mirel::ScriptRuntime

namespace System
{
namespace Collections::Generic
{
template <class T>
class List;
}

// How two texts compare (System.StringComparison). The runtime has the invariant culture only and
// no collation: the culture kinds compare as Ordinal and their ignore-case kinds as
// OrdinalIgnoreCase.
enum class StringComparison : int32_t
{
    CurrentCulture = 0,
    CurrentCultureIgnoreCase = 1,
    InvariantCulture = 2,
    InvariantCultureIgnoreCase = 3,
    Ordinal = 4,
    OrdinalIgnoreCase = 5,
};

// The managed string: the header, a signed 32-bit length at offset 16, then the UTF-16 units
// (zero-terminated) at offset 20. Immutable once made.
class String final : public Object
{
public:
    explicit String(Mirel::ScriptRuntime::UninitializedTag tag)
        : Object(tag)
    {
    }
    static Mirel::ScriptRuntime::RuntimeClass* StaticClass();

    static String* New(const char* utf8);
    static String* New(const char* utf8, size_t byteCount);
    static String* NewUTF16(const char16_t* units, int32_t length);
    static String* Empty();

    int32_t GetLength() const { return m_Length; }
    const char16_t* GetChars() const { return &m_FirstChar; }
    std::string ToUTF8() const;

    bool Equals(Object* other) override;
    int32_t GetHashCode() override;
    // The string itself.
    Mirel::ScriptRuntime::Ref<String> ToString() override;

    // --- The class library's text operations (ManagedStringOperations.cpp) ------------------------
    // Positions and lengths count UTF-16 units and comparisons are ordinal unless a comparison says
    // otherwise; ignoring case and the invariant case mappings use the Unicode simple mappings of
    // whole code points. Where the class library raises, so do these: a null argument
    // ArgumentNullException, a position or length outside the text ArgumentOutOfRangeException.
    using Text = Mirel::ScriptRuntime::Ref<String>;
    using TextArray = Mirel::ScriptRuntime::ManagedArray<Text>;
    using CharArray = Mirel::ScriptRuntime::ManagedArray<char16_t>;
    using ObjectArray = Mirel::ScriptRuntime::ManagedArray<Mirel::ScriptRuntime::Ref<Object>>;

    static bool IsNullOrEmpty(const Text& value);
    // A null text joins as the empty text; the result is never null.
    static Text Concat(const Text& a, const Text& b);
    static Text Concat(const Text& a, const Text& b, const Text& c);
    static Text Concat(const Text& a, const Text& b, const Text& c, const Text& d);
    static Text Concat(const Mirel::ScriptRuntime::Ref<TextArray>& values);
    // The texts with the separator between each two (a null separator or element is empty).
    static Text Join(const Text& separator, const Mirel::ScriptRuntime::Ref<TextArray>& values);
    static Text Join(const Text& separator, const Mirel::ScriptRuntime::Ref<Collections::Generic::List<Text>>& values);
    // Composite formatting (TextFormatting.h).
    static Text Format(const Text& format, const Mirel::ScriptRuntime::Ref<Object>& arg0);
    static Text Format(const Text& format, const Mirel::ScriptRuntime::Ref<Object>& arg0,
                       const Mirel::ScriptRuntime::Ref<Object>& arg1);
    static Text Format(const Text& format, const Mirel::ScriptRuntime::Ref<Object>& arg0,
                       const Mirel::ScriptRuntime::Ref<Object>& arg1, const Mirel::ScriptRuntime::Ref<Object>& arg2);
    static Text Format(const Text& format, const Mirel::ScriptRuntime::Ref<ObjectArray>& arguments);
    // Two nulls are equal, a null and a text are not.
    static bool Equals(const Text& a, const Text& b);
    static bool Equals(const Text& a, const Text& b, StringComparison comparison);
    // Negative, zero or positive by the first differing unit; null sorts first.
    static int32_t CompareOrdinal(const Text& a, const Text& b);
    static int32_t Compare(const Text& a, const Text& b, StringComparison comparison);

    int32_t get_Length() const { return m_Length; }
    // IndexOutOfRangeException outside the text.
    char16_t get_Chars(int32_t index) const;
    bool Equals(const Text& value) { return Equals(Text(this), value); }
    bool Equals(const Text& value, StringComparison comparison) { return Equals(Text(this), value, comparison); }
    bool StartsWith(const Text& value);
    bool StartsWith(const Text& value, StringComparison comparison);
    bool EndsWith(const Text& value);
    bool EndsWith(const Text& value, StringComparison comparison);
    bool Contains(const Text& value);
    // -1 when not found; an empty value is found at the start position.
    int32_t IndexOf(char16_t value) const;
    int32_t IndexOf(char16_t value, int32_t startIndex) const;
    int32_t IndexOf(const Text& value);
    int32_t IndexOf(const Text& value, int32_t startIndex);
    int32_t IndexOf(const Text& value, StringComparison comparison);
    int32_t IndexOfAny(const Mirel::ScriptRuntime::Ref<CharArray>& anyOf) const;
    int32_t LastIndexOf(char16_t value) const;
    int32_t LastIndexOf(const Text& value);
    Text Substring(int32_t startIndex);
    Text Substring(int32_t startIndex, int32_t length);
    // The text with every occurrence replaced, left to right without overlaps; a null or empty
    // newValue removes them. An empty oldValue raises ArgumentException.
    Text Replace(char16_t oldChar, char16_t newChar);
    Text Replace(const Text& oldValue, const Text& newValue);
    Text Insert(int32_t startIndex, const Text& value);
    Text Remove(int32_t startIndex);
    Text Remove(int32_t startIndex, int32_t count);
    // The texts between separators, empty ones included; with no separators (null or empty)
    // the text is split at white space.
    Mirel::ScriptRuntime::Ref<TextArray> Split(char16_t separator);
    Mirel::ScriptRuntime::Ref<TextArray> Split(const Mirel::ScriptRuntime::Ref<CharArray>& separators);
    // White space as the class library counts it (Unicode White_Space); with characters, those.
    Text Trim();
    Text Trim(const Mirel::ScriptRuntime::Ref<CharArray>& trimChars);
    Text TrimStart();
    Text TrimEnd();
    Text ToUpperInvariant();
    Text ToLowerInvariant();
    Mirel::ScriptRuntime::Ref<CharArray> ToCharArray();

    int32_t m_Length;
    char16_t m_FirstChar;

private:
    friend String* AllocateString(int32_t length);
};

} // namespace System

namespace Mirel::ScriptRuntime
{
// UTF-8 text of a possibly null string (null gives the empty text).
std::string ToUTF8(const System::String* string);
} // namespace Mirel::ScriptRuntime
