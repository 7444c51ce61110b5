#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A service that named lookups find by its own inject name rather than its game object's name.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class INamedService
{
    MIREL_INTERFACE(INamedService, "Tarnwell", "INamedService")
    virtual Ref<System::String> GetInjectName() = 0;
    MIREL_METHOD(GetInjectName)

protected:
    ~INamedService() = default;
};

} // namespace Tarnwell
