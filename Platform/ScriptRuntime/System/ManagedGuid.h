#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// System.Guid: 16 bytes in the class library's layout (a 32-bit word, two 16-bit words, eight
// bytes). NewGuid fills them from the system's random source (getrandom) and marks them as a
// random (version 4, RFC 4122 variant) identifier; its text is the 36-character lower-case form
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx". Any thread.
namespace System
{

struct Guid
{
    MIREL_VALUE_TYPE(Guid, "System", "Guid")
    MIREL_FIELD_F(int32_t, _a, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int16_t, _b, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int16_t, _c, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(uint8_t, _d, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(uint8_t, _e, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(uint8_t, _f, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(uint8_t, _g, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(uint8_t, _h, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(uint8_t, _i, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(uint8_t, _j, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(uint8_t, _k, Mirel::ScriptRuntime::kFieldPrivate);

    // A random source that fails is fatal: an identifier that may repeat is never handed out.
    static Guid NewGuid();
    // The all-zero identifier.
    static Guid get_Empty() { return Guid{}; }
    Ref<String> ToString() const;
    bool Equals(const Guid& other) const;
    MIREL_METHOD(NewGuid)
    MIREL_METHOD(get_Empty)
    MIREL_METHOD(ToString)
};

} // namespace System
