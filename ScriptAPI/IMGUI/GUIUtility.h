#pragma once

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/BoundMember.h"

// MirelEngine.GUIUtility: the process-wide copy buffer that text controls cut, copy and paste
// through, kept natively. It is the player's own string: nothing reaches the desktop's clipboard,
// and it starts empty. Main thread.
namespace MirelEngine
{

class GUIUtility final : public System::Object
{
    MIREL_CLASS(GUIUtility, System::Object, "MirelEngine", "GUIUtility")

public:
    static Ref<System::String> get_systemCopyBuffer() { return Ref<System::String>(s_GetCopyBuffer()); }
    // Null stores the empty string.
    static void set_systemCopyBuffer(Ref<System::String> value) { s_SetCopyBuffer(value.Get()); }
    MIREL_METHOD(get_systemCopyBuffer)
    MIREL_METHOD(set_systemCopyBuffer)

    // The built-in skin's script object for the skin mode; null when there is no skin.
    static Ref<System::Object> Internal_GetDefaultSkin(int32_t skinMode)
    {
        return Ref<System::Object>(s_GetDefaultSkin(skinMode));
    }
    MIREL_METHOD(Internal_GetDefaultSkin)

    MIREL_BOUND_MEMBER(s_GetCopyBuffer, System::String*(), "MirelEngine.GUIUtility::get_systemCopyBuffer()");
    MIREL_BOUND_MEMBER(s_GetDefaultSkin, System::Object*(int32_t),
                       "MirelEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)");
    MIREL_BOUND_MEMBER(s_SetCopyBuffer, void(System::String*), "MirelEngine.GUIUtility::set_systemCopyBuffer(System.String)");
};

} // namespace MirelEngine
