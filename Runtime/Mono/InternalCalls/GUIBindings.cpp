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
} // namespace

void RegisterGUIBindings()
{
    RegisterInternalCall("MirelEngine.GUI::DoLabel(MirelEngine.Rect&,MirelEngine.GUIContent,MirelEngine.GUIStyle)",
                         ScriptingNative<&GUI_DoLabel>);
}
