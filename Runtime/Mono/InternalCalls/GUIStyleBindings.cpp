#include "Runtime/Mono/InternalCalls/GUIStyleBindings.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

namespace
{
void GUIStyle_Init(ManagedObject* self)
{
    AdoptPointerHolderNative<GUIStyle, kMemDefault>(self, MIREL_NEW(GUIStyle, kMemDefault));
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
// The states in the order of their index: normal, hover, active, focused, then the "on" forms.
// The managed state view keeps its style alive, so the address stays good while the view lives.
void* GUIStyle_GetStyleStatePtr(ManagedObject* self, int32_t index)
{
    GUIStyle* style = GetPointerHolderNative<GUIStyle>(&self, kPointerHolderReleasedMessage);
    GUIStyleState* const states[] = {&style->m_Normal,   &style->m_Hover,    &style->m_Active,   &style->m_Focused,
                                     &style->m_OnNormal, &style->m_OnHover, &style->m_OnActive, &style->m_OnFocused};
    if (index < 0 || index >= int32_t(std::size(states)))
        RaiseArgumentException("GUIStyleState index %d is out of range", index);
    return states[index];
}

void GUIStyleState_INTERNAL_get_textColor(ManagedObject* self, ColorRGBAf* colour)
{
    *colour = GetPointerHolderNative<GUIStyleState>(&self, kPointerHolderReleasedMessage)->m_TextColor;
}

void GUIStyleState_INTERNAL_set_textColor(ManagedObject* self, const ColorRGBAf* colour)
{
    GetPointerHolderNative<GUIStyleState>(&self, kPointerHolderReleasedMessage)->m_TextColor = *colour;
}
} // namespace

void RegisterGUIStyleBindings()
{
    RegisterInternalCall("MirelEngine.GUIStyle::Init", &GUIStyle_Init);
    RegisterInternalCall("MirelEngine.GUIStyle::Cleanup", &GUIStyle_Cleanup);
    RegisterInternalCall("MirelEngine.GUIStyle::get_name", &GUIStyle_get_name);
    RegisterInternalCall("MirelEngine.GUIStyle::set_name", &GUIStyle_set_name);
    RegisterInternalCall("MirelEngine.GUIStyle::GetStyleStatePtr(System.Int32)", &GUIStyle_GetStyleStatePtr);
    RegisterInternalCall("MirelEngine.GUIStyleState::INTERNAL_get_textColor(MirelEngine.Color&)",
                         ScriptingNative<&GUIStyleState_INTERNAL_get_textColor>);
    RegisterInternalCall("MirelEngine.GUIStyleState::INTERNAL_set_textColor(MirelEngine.Color&)",
                         ScriptingNative<&GUIStyleState_INTERNAL_set_textColor>);
}
