#pragma once

#include "Platform/ScriptRuntime/ManagedObject.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Mirel::ScriptRuntime
{

// UTF-8 to UTF-16: returns the number of units written to out, which must hold byteCount units.
// Malformed sequences become U+FFFD.
size_t ConvertUTF8ToUTF16(const char* utf8, size_t byteCount, char16_t* out);
// UTF-16 to UTF-8: out must hold four bytes per unit; returns the bytes written (no terminator).
// An unpaired surrogate becomes U+FFFD.
size_t ConvertUTF16ToUTF8(const char16_t* units, size_t unitCount, char* out);

} // namespace Mirel::ScriptRuntime

namespace System
{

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
