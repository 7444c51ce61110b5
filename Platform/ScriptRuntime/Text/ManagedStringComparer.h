#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// System.StringComparer: how a dictionary keyed by strings hashes and compares its keys. Ordinal
// compares the units; OrdinalIgnoreCase compares them under the invariant simple case mappings, and
// hashes the upper-cased text, so that keys equal in any letter case hash alike. A null key hashes
// as 0 and equals only null. The shared instances are made on first use and hold no state.
namespace System
{

class StringComparer : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StringComparer, Object, "System", "StringComparer")
    StringComparer() = default;

    static Ref<StringComparer> get_Ordinal();
    static Ref<StringComparer> get_OrdinalIgnoreCase();
    MIREL_METHOD(get_Ordinal)
    MIREL_METHOD(get_OrdinalIgnoreCase)

    virtual bool Equals(Ref<String> x, Ref<String> y) = 0;
    virtual int32_t GetHashCode(Ref<String> text) = 0;
    using Object::Equals;
    using Object::GetHashCode;

    MIREL_STATIC_FIELD_F(Ref<StringComparer>, s_Ordinal, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<StringComparer>, s_OrdinalIgnoreCase, Mirel::ScriptRuntime::kFieldPrivate);
};

class OrdinalComparer final : public StringComparer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(OrdinalComparer, StringComparer, "System", "OrdinalComparer")
    OrdinalComparer() = default;
    explicit OrdinalComparer(bool ignoreCase)
        : _ignoreCase(ignoreCase)
    {
    }

    bool Equals(Ref<String> x, Ref<String> y) override;
    int32_t GetHashCode(Ref<String> text) override;
    using StringComparer::Equals;
    using StringComparer::GetHashCode;

    MIREL_FIELD_F(bool, _ignoreCase, Mirel::ScriptRuntime::kFieldPrivate) = false;
};

} // namespace System

namespace Mirel::ScriptRuntime
{
void RegisterStringComparerClasses(AssemblyImage* image);
} // namespace Mirel::ScriptRuntime
