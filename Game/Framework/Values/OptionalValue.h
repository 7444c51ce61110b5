#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// A dependency that may be missing a value. It reports its own absence, so dependency sets never
// wait for it.
namespace Tarnwell
{

class IOptionalValue
{
    MIREL_INTERFACE(IOptionalValue, "Tarnwell", "IOptionalValue")
    // False while the source has no value.
    virtual bool get_HasValue() = 0;
    // True when the value changed in the running update pass.
    virtual bool get_HasChanged() = 0;
    MIREL_METHOD(get_HasValue)
    MIREL_METHOD(get_HasChanged)

protected:
    ~IOptionalValue() = default;
};

} // namespace Tarnwell
