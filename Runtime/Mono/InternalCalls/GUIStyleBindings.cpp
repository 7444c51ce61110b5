#include "Runtime/Mono/InternalCalls/GUIStyleBindings.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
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

ManagedString* GUIStyle_get_name(ManagedObject* self)
{
    const core::string& name = GetPointerHolderNative<GUIStyle>(&self, kPointerHolderReleasedMessage)->m_Name;
    return ScriptingStringNewWithLength(name.c_str(), name.size());
}

void GUIStyle_set_name(ManagedObject* self, ManagedString* name)
{
    GUIStyle* style = GetPointerHolderNative<GUIStyle>(&self, kPointerHolderReleasedMessage);
    const std::string text = ScriptingStringToUTF8(&name);
    style->m_Name.assign(text.data(), text.size());
}
} // namespace

void RegisterGUIStyleBindings()
{
    RegisterInternalCall("MirelEngine.GUIStyle::Init", &GUIStyle_Init);
    RegisterInternalCall("MirelEngine.GUIStyle::Cleanup", &GUIStyle_Cleanup);
    RegisterInternalCall("MirelEngine.GUIStyle::get_name", &GUIStyle_get_name);
    RegisterInternalCall("MirelEngine.GUIStyle::set_name", &GUIStyle_set_name);
}
