#include "Runtime/Mono/InternalCalls/GUIStyleBindings.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

namespace
{
void GUIStyle_Init(ManagedObject* self)
{
    SetPointerHolderField(self, MIREL_NEW(GUIStyle, kMemDefault));
}

// Called from the managed finaliser; the field is cleared with the style.
void GUIStyle_Cleanup(ManagedObject* self)
{
    ReleasePointerHolderNative<GUIStyle>(self, kMemDefault);
}
} // namespace

void RegisterGUIStyleBindings()
{
    RegisterInternalCall("MirelEngine.GUIStyle::Init", &GUIStyle_Init);
    RegisterInternalCall("MirelEngine.GUIStyle::Cleanup", &GUIStyle_Cleanup);
}
