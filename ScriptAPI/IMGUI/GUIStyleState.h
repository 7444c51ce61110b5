#pragma once

#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Math/Color.h"

// MirelEngine.GUIStyleState: one state of a GUI style (normal, hover and the rest) as scripts see
// it: a view into the native style that owns the state, never a copy, so a change shows in the
// style at once. It holds its style, which keeps the native state alive while the view lives.
// Main thread.
namespace MirelEngine
{
class GUIStyle;

class GUIStyleState final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUIStyleState, System::Object, "MirelEngine", "GUIStyleState")

    GUIStyleState() = default;
    // The view of a state inside a style's native value.
    GUIStyleState(Ref<System::Object> sourceStyle, void* state) : m_SourceStyle(sourceStyle)
    {
        m_Ptr.value = state;
    }

    // A view whose style was released raises NullReferenceException.
    Color get_textColor()
    {
        Color colour{};
        s_GetTextColor(this, BindingOf<Mirel::ScriptRuntime::BindingColor>(colour));
        return colour;
    }
    void set_textColor(Color value) { s_SetTextColor(this, BindingOf<Mirel::ScriptRuntime::BindingColor>(value)); }
    MIREL_METHOD(get_textColor)
    MIREL_METHOD(set_textColor)

    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);
    // The style whose native value holds the state.
    MIREL_FIELD_F(Ref<System::Object>, m_SourceStyle, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_BOUND_MEMBER(s_GetTextColor, void(System::Object*, Mirel::ScriptRuntime::BindingColor*),
                       "MirelEngine.GUIStyleState::INTERNAL_get_textColor(MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetTextColor, void(System::Object*, const Mirel::ScriptRuntime::BindingColor*),
                       "MirelEngine.GUIStyleState::INTERNAL_set_textColor(MirelEngine.Color&)");
};

} // namespace MirelEngine
