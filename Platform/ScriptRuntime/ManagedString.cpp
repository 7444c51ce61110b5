/*
 * Converts text between UTF-8 and UTF-16 and builds the managed strings that scripts see. UTF-8
 * input is decoded into a temporary buffer first, then NewUTF16 allocates an object of the exact
 * size, copies the units in and ends them with a zero. Going back, String::ToUTF8 encodes the
 * stored units into a std::string. Both converters replace malformed input with U+FFFD instead of
 * failing. The RuntimeApi functions at the end are thin entry points that also accept null.
 */
#include "Platform/ScriptRuntime/ManagedString.h"

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreClasses.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <cstring>
#include <limits>
#include <memory>

namespace Mirel::ScriptRuntime
{

// The caller must give out room for byteCount units: a sequence never yields more units than it
// has bytes (four bytes make two units). No terminating zero is written; the result is the number
// of units.
size_t ConvertUTF8ToUTF16(const char* utf8, size_t byteCount, char16_t* out)
{
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    size_t i = 0;
    size_t n = 0;
    while (i < byteCount)
    {
        const unsigned char c = s[i];
        uint32_t code;
        size_t length;
        if (c < 0x80)
        {
            code = c;
            length = 1;
        }
        else if ((c & 0xE0) == 0xC0)
        {
            code = c & 0x1F;
            length = 2;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            code = c & 0x0F;
            length = 3;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            code = c & 0x07;
            length = 4;
        }
        else
        {
            // A stray continuation byte or a lead byte from 0xF8 up costs one replacement unit and
            // one byte.
            out[n++] = 0xFFFD;
            ++i;
            continue;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // input is malformed and never read past. Otherwise each byte adds six bits: E2 82 AC goes
        // 0x2, 0x82, 0x20AC.
        bool valid = i + length <= byteCount;
        for (size_t k = 1; valid && k < length; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed.
        static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // The minimum is indexed by sequence length: C0 80 decodes to 0, below the 0x80 that two
        // bytes require.
        if (valid && (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid)
        {
            // One replacement covers the lead byte and the continuation bytes after it. Any other
            // byte is decoded afresh, so E2 41 gives U+FFFD and then 'A'.
            out[n++] = 0xFFFD;
            ++i;
            while (i < byteCount && (s[i] & 0xC0) == 0x80)
                ++i;
            continue;
        }
        if (code >= 0x10000)
        {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            code -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (code >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        }
        else
            out[n++] = static_cast<char16_t>(code);
        i += length;
    }
    return n;
}

// Needs at most three bytes of room per unit, since a surrogate pair takes four bytes for two
// units. An unpaired surrogate becomes U+FFFD. No terminating zero is written.
size_t ConvertUTF16ToUTF8(const char16_t* units, size_t unitCount, char* out)
{
    size_t n = 0;
    for (size_t i = 0; i < unitCount; ++i)
    {
        uint32_t code = units[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < unitCount && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD;
        if (code < 0x80)
            out[n++] = static_cast<char>(code);
        else if (code < 0x800)
        {
            out[n++] = static_cast<char>(0xC0 | (code >> 6));
            out[n++] = static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out[n++] = static_cast<char>(0xE0 | (code >> 12));
            out[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            out[n++] = static_cast<char>(0xF0 | (code >> 18));
            out[n++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return n;
}

std::string ToUTF8(const System::String* string)
{
    return string ? string->ToUTF8() : std::string();
}

} // namespace Mirel::ScriptRuntime

namespace System
{
using namespace Mirel::ScriptRuntime;

// The units lie inside the object from m_FirstChar on, with one extra for the terminator: length 5
// reserves 12 bytes there. The caller must fill in the units and the terminator.
String* AllocateString(int32_t length)
{
    RuntimeClass* klass = GetCoreClasses().string;
    const size_t size = offsetof(String, m_FirstChar) + (static_cast<size_t>(length) + 1) * sizeof(char16_t);
    void* memory = AllocateObjectMemory(klass, size);
    String* string;
    {
        // The root constructor takes the header's class from the current construction class, so
        // this scope must enclose the placement new.
        ConstructionScope scope(klass);
        string = new (memory) String(UninitializedTag{});
    }
    string->m_Length = length;
    return string;
}

RuntimeClass* String::StaticClass()
{
    return GetCoreClasses().string;
}

// Stops at the first zero byte; the overload with a count keeps embedded zeros.
String* String::New(const char* utf8)
{
    return New(utf8, utf8 ? std::strlen(utf8) : 0);
}

String* String::New(const char* utf8, size_t byteCount)
{
    if (utf8 == nullptr)
        byteCount = 0;
    // Units never outnumber bytes, so this limit also keeps the later casts to int32_t in range.
    if (byteCount > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2))
        Raise<ArgumentOutOfRangeException>("string too long");
    // Decode first: the managed heap allocation then has its exact size. Short texts (names, most
    // stored strings) decode on the stack.
    constexpr size_t kStackUnits = 256;
    if (byteCount < kStackUnits)
    {
        char16_t stackUnits[kStackUnits];
        const size_t length = ConvertUTF8ToUTF16(utf8, byteCount, stackUnits);
        return NewUTF16(stackUnits, static_cast<int32_t>(length));
    }
    std::unique_ptr<char16_t[]> units(new char16_t[byteCount + 1]);
    const size_t length = ConvertUTF8ToUTF16(utf8, byteCount, units.get());
    return NewUTF16(units.get(), static_cast<int32_t>(length));
}

// A negative length counts as zero, and units may then be null.
String* String::NewUTF16(const char16_t* units, int32_t length)
{
    if (length < 0)
        length = 0;
    String* string = AllocateString(length);
    char16_t* chars = &string->m_FirstChar;
    if (length > 0)
        std::memcpy(chars, units, static_cast<size_t>(length) * sizeof(char16_t));
    chars[length] = 0;
    return string;
}

// Makes a new object on each call, so two empty strings match by Equals but not by identity.
String* String::Empty()
{
    return NewUTF16(nullptr, 0);
}

std::string String::ToUTF8() const
{
    // Four bytes per unit is more than the encoder can use; the resize trims the rest.
    std::string out(static_cast<size_t>(m_Length) * 4, '\0');
    out.resize(ConvertUTF16ToUTF8(&m_FirstChar, static_cast<size_t>(m_Length), out.data()));
    return out;
}

bool String::Equals(Object* other)
{
    if (other == this)
        return true;
    // The exact class match makes the cast below valid. Units are then compared by value, without
    // regard to culture or case folding.
    if (other == nullptr || other->GetRuntimeClass() != GetRuntimeClass())
        return false;
    auto* string = static_cast<String*>(other);
    return string->m_Length == m_Length &&
           std::memcmp(&string->m_FirstChar, &m_FirstChar, static_cast<size_t>(m_Length) * sizeof(char16_t)) == 0;
}

// Mixes whole 16-bit units in order, so strings that are Equal hash alike. Unsigned arithmetic
// lets the product wrap; the result may be negative, as for the empty string: -2128831035.
int32_t String::GetHashCode()
{
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < m_Length; ++i)
        hash = (hash ^ (&m_FirstChar)[i]) * 16777619u;
    return static_cast<int32_t>(hash);
}

Ref<String> String::ToString()
{
    return this;
}

} // namespace System

namespace Mirel::ScriptRuntime
{

// Null text gives an empty string object, not null.
System::String* RuntimeApiStringNew(const char* utf8)
{
    return System::String::New(utf8);
}

System::String* RuntimeApiStringNewWithLength(const char* utf8, size_t byteCount)
{
    return System::String::New(utf8, byteCount);
}

int32_t RuntimeApiStringLength(const System::String* string)
{
    return string ? string->GetLength() : 0;
}

const char16_t* RuntimeApiStringChars(const System::String* string)
{
    return string ? string->GetChars() : nullptr;
}

} // namespace Mirel::ScriptRuntime
