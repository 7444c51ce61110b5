#include "Runtime/Mono/InternalCalls/GUIBindings.h"

#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

namespace
{
constexpr const char* kOutsideGUIPassMessage = "You can only call GUI functions from inside OnGUI.";

void GUI_DoLabel(const Rectf* /*position*/, ManagedObject* /*content*/, ManagedObject* /*style*/)
{
    RaiseArgumentException("%s", kOutsideGUIPassMessage);
}

// Like the label: there is no GUI pass yet, so every call is outside one.
bool GUI_DoButton(const Rectf* /*position*/, ManagedObject* /*content*/, ManagedObject* /*style*/)
{
    RaiseArgumentException("%s", kOutsideGUIPassMessage);
    return false;
}
} // namespace

void RegisterGUIBindings()
{
    RegisterInternalCall("MirelEngine.GUI::DoLabel(MirelEngine.Rect&,MirelEngine.GUIContent,MirelEngine.GUIStyle)",
                         ScriptingNative<&GUI_DoLabel>);
    RegisterInternalCall("MirelEngine.GUI::DoButton(MirelEngine.Rect&,MirelEngine.GUIContent,MirelEngine.GUIStyle)",
                         ScriptingNative<&GUI_DoButton>);
}
