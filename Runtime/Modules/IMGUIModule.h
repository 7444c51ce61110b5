#pragma once

// The immediate-mode GUI module's interface, as the layers below the module reach it through its
// slot (GetIMGUIModule, ModuleInterfaces.h). Installed by the module when it starts; the slot is
// null while no GUI module is registered, and callers then take their path without one.
namespace Mirel::ScriptRuntime
{
struct RuntimeClass;
}

class IIMGUI
{
public:
    // The managed class "GUIStyle" of the engine assembly, looked up by name when the module
    // starts (null when the assembly has none). Any thread.
    virtual Mirel::ScriptRuntime::RuntimeClass* GetGUIStyleClass() const = 0;

protected:
    ~IIMGUI() = default;
};
