#pragma once

#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/IMGUI/GUIStyleState.h"

// MirelEngine.GUIStyle: how immediate-mode GUI controls draw; the script side of one native style
// that it owns from construction until it is finalised. Main thread.
namespace MirelEngine
{

class GUIStyle final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUIStyle, System::Object, "MirelEngine", "GUIStyle")

    // A new default style.
    GUIStyle() { s_Init(this); }

    // Releases the native style, then always the base finaliser.
    void Finalize() override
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

    // The name style lists find the style by; a released style raises NullReferenceException.
    Ref<System::String> get_name() { return Ref<System::String>(s_GetName(this)); }
    void set_name(Ref<System::String> value) { s_SetName(this, value.Get()); }
    MIREL_METHOD(get_name)
    MIREL_METHOD(set_name)

    // The normal state, as a view into this style's native value.
    Ref<GUIStyleState> get_normal()
    {
        return Mirel::ScriptRuntime::New<GUIStyleState>(Ref<System::Object>(this), s_GetStyleStatePtr(this, kNormalState));
    }
    MIREL_METHOD(get_normal)

    // The states by their index in the native style: normal, hover, active, focused, then the four
    // "on" forms.
    static constexpr int32_t kNormalState = 0;

    // Null until the constructor made the native style, and again after the release.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_BOUND_MEMBER(s_Init, void(System::Object*), "MirelEngine.GUIStyle::Init()");
    MIREL_BOUND_MEMBER(s_Cleanup, void(System::Object*), "MirelEngine.GUIStyle::Cleanup()");
    MIREL_BOUND_MEMBER(s_GetName, System::String*(System::Object*), "MirelEngine.GUIStyle::get_name()");
    MIREL_BOUND_MEMBER(s_SetName, void(System::Object*, System::String*),
                       "MirelEngine.GUIStyle::set_name(System.String)");
    MIREL_BOUND_MEMBER(s_GetStyleStatePtr, void*(System::Object*, int32_t),
                       "MirelEngine.GUIStyle::GetStyleStatePtr(System.Int32)");
};

} // namespace MirelEngine
