#pragma once

#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/IMGUI/GUIClip.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Math/Rect.h"

// MirelEngine.GUI: the immediate-mode GUI's controls at fixed rectangles. Drawing belongs to the
// GUI pass of a behaviour's OnGUI; a call outside one raises ArgumentException. Main thread.
namespace MirelEngine
{

class GUI final : public System::Object
{
    MIREL_CLASS(GUI, System::Object, "MirelEngine", "GUI")

public:
    // A label showing the text in the style; the rectangle is in GUI pixels.
    static void Label(Rect position, Ref<System::String> text, Ref<GUIStyle> style)
    {
        Ref<GUIContent> content = Mirel::ScriptRuntime::New<GUIContent>();
        content->set_text(text);
        s_DoLabel(BindingOf<Mirel::ScriptRuntime::BindingRect>(position), content.Get(), style.Get());
    }
    MIREL_METHOD_SIG(Label, void (*)(Rect, Ref<System::String>, Ref<GUIStyle>))
    // A push button with the text in the built-in skin's button style (a plain style without one); true in the pass that releases it.
    static bool Button(Rect position, Ref<System::String> text)
    {
        Ref<GUIContent> content = Mirel::ScriptRuntime::New<GUIContent>();
        content->set_text(text);
        Ref<GUISkin> skin = TypedResults::CastTo<GUISkin>(GUIUtility::Internal_GetDefaultSkin(0));
        Ref<GUIStyle> style = skin ? skin->get_button() : Ref<GUIStyle>();
        return s_DoButton(BindingOf<Mirel::ScriptRuntime::BindingRect>(position), content.Get(), style.Get());
    }
    MIREL_METHOD_SIG(Button, bool (*)(Rect, Ref<System::String>))

    // The GUI matrix of the current display's clip stack.
    static Matrix4x4 get_matrix() { return GUIClip::GetMatrix(); }
    static void set_matrix(Matrix4x4 value) { GUIClip::SetMatrix(value); }
    MIREL_METHOD(get_matrix)
    MIREL_METHOD(set_matrix)

    MIREL_BOUND_MEMBER(s_DoLabel,
                       void(const Mirel::ScriptRuntime::BindingRect*, System::Object*, System::Object*),
                       "MirelEngine.GUI::DoLabel(MirelEngine.Rect&,MirelEngine.GUIContent,MirelEngine.GUIStyle)");
    MIREL_BOUND_MEMBER(s_DoButton,
                       bool(const Mirel::ScriptRuntime::BindingRect*, System::Object*, System::Object*),
                       "MirelEngine.GUI::DoButton(MirelEngine.Rect&,MirelEngine.GUIContent,MirelEngine.GUIStyle)");
};

} // namespace MirelEngine
