#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

// MirelEngine.Gradient: the script handle of a native colour gradient, which it owns from
// construction (two white colour keys and two opaque alpha keys at the ends) to finalisation on
// the runtime's finaliser; there is no explicit release. Only the handle crosses to native code.
// Main thread; the finaliser runs on the main thread once a frame.
namespace MirelEngine
{

class Gradient : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Gradient, System::Object, "MirelEngine", "Gradient")
    Gradient() { s_Init(this); }

    MIREL_FIELD_F(System::IntPtr, nativeHandle, Mirel::ScriptRuntime::kFieldAssembly);

    // Cleanup, then always the base finaliser; an exception of the first is raised again after it.
    void Finalize() override;

    MIREL_BOUND_MEMBER(s_Init, void(System::Object*), "MirelEngine.Gradient::Init()");
    MIREL_BOUND_MEMBER(s_Cleanup, void(System::Object*), "MirelEngine.Gradient::Cleanup()");
};

inline void Gradient::Finalize()
{
    try
    {
        s_Cleanup(this);
    }
    catch (...)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

} // namespace MirelEngine
