#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Color.h"

// MirelEngine.GUIStyleState: one state of a GUI style (normal, hover and the rest) as scripts see
// it. A state a style hands out is a view into the native style that owns it, never a copy, so a
// change shows in the style at once; it holds its style, which keeps the native state alive while
// the view lives, and never frees it. A state made on its own owns a native state of its own
// (no background, black text) and frees it when finalised. Main thread.
namespace MirelEngine
{

class GUIStyleState final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUIStyleState, System::Object, "MirelEngine", "GUIStyleState")

    // A free-standing state.
    GUIStyleState() { s_Init(this); }
    // The view of a state inside a style's native value.
    GUIStyleState(Ref<System::Object> sourceStyle, void* state) : m_SourceStyle(sourceStyle) { m_Ptr.value = state; }

    // A view of a live style's state, its background read as usual.
    static Ref<GUIStyleState> ProduceGUIStyleStateFromStyle(Ref<System::Object> style, void* state)
    {
        Ref<GUIStyleState> view = Mirel::ScriptRuntime::New<GUIStyleState>(style, state);
        view->m_CachedBackground = Ref<Texture2D>::FromObject(s_GetBackgroundInternal(view.Get()));
        return view;
    }
    // The same right after loading, perhaps on the loading thread: the background only when loaded.
    static Ref<GUIStyleState> ProduceGUIStyleStateFromDeserialization(Ref<System::Object> style, void* state)
    {
        Ref<GUIStyleState> view = Mirel::ScriptRuntime::New<GUIStyleState>(style, state);
        view->m_CachedBackground = Ref<Texture2D>::FromObject(s_GetBackgroundInternalFromDeserialization(view.Get()));
        return view;
    }

    // Frees an own native state, then always the base finaliser; a view leaves the style's alone.
    void Finalize() override
    {
        try
        {
            if (m_SourceStyle.IsNull())
                s_Cleanup(this);
        }
        catch (...)
        {
            System::Object::Finalize();
            throw;
        }
        System::Object::Finalize();
    }

    // The native background (not the cache).
    Ref<Texture2D> get_background() { return Ref<Texture2D>::FromObject(s_GetBackgroundInternal(this)); }
    void set_background(Ref<Texture2D> value)
    {
        s_SetBackgroundInternal(this, value.Get());
        m_CachedBackground = value;
    }
    MIREL_METHOD(get_background)
    MIREL_METHOD(set_background)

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
    // The style whose native value holds the state; null for a state of its own.
    MIREL_FIELD_F(Ref<System::Object>, m_SourceStyle, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Texture2D>, m_CachedBackground, Mirel::ScriptRuntime::kFieldPrivate);

    using O = System::Object;
    MIREL_BOUND_MEMBER(s_Init, void(O*), "MirelEngine.GUIStyleState::Init()");
    MIREL_BOUND_MEMBER(s_Cleanup, void(O*), "MirelEngine.GUIStyleState::Cleanup()");
    MIREL_BOUND_MEMBER(s_GetBackgroundInternal, O*(O*), "MirelEngine.GUIStyleState::GetBackgroundInternal()");
    MIREL_BOUND_MEMBER(s_GetBackgroundInternalFromDeserialization, O*(O*),
                       "MirelEngine.GUIStyleState::GetBackgroundInternalFromDeserialization()");
    MIREL_BOUND_MEMBER(s_SetBackgroundInternal, void(O*, O*),
                       "MirelEngine.GUIStyleState::SetBackgroundInternal(MirelEngine.Texture2D)");
    MIREL_BOUND_MEMBER(s_GetTextColor, void(O*, Mirel::ScriptRuntime::BindingColor*),
                       "MirelEngine.GUIStyleState::INTERNAL_get_textColor(MirelEngine.Color&)");
    MIREL_BOUND_MEMBER(s_SetTextColor, void(O*, const Mirel::ScriptRuntime::BindingColor*),
                       "MirelEngine.GUIStyleState::INTERNAL_set_textColor(MirelEngine.Color&)");
};

} // namespace MirelEngine
