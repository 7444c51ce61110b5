#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// A bool that may be missing: what views are asked to take when their source has no value. Two
// optional bools are equal when both lack a value or both hold the same one. Any thread.
namespace Tarnwell
{

struct OptionalBool
{
    MIREL_VALUE_TYPE(OptionalBool, "Tarnwell", "OptionalBool")
    MIREL_FIELD(bool, hasValue);
    MIREL_FIELD(bool, value);

    static OptionalBool None() { return OptionalBool{false, false}; }
    static OptionalBool Of(bool flag) { return OptionalBool{true, flag}; }

    bool get_HasValue() const { return hasValue; }
    bool get_Value() const { return value; }
    bool operator==(const OptionalBool& other) const
    {
        return hasValue == other.hasValue && (!hasValue || value == other.value);
    }
};

} // namespace Tarnwell
