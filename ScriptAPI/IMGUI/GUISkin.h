#pragma once

#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Core/BoundMember.h"
#include "ScriptAPI/Core/ScriptAttributes.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Text/Font.h"

// MirelEngine.GUISkin: the styles of the immediate-mode GUI as one asset: a font and the built-in
// style slots in their stored order, and the skin's extra styles. What is here is what the stored
// default skin holds and what the controls read of it; name lookup, settings and the current skin
// are not built yet. Main thread.
namespace MirelEngine
{

class GUISkin final : public ScriptableObject
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUISkin, ScriptableObject, "MirelEngine", "GUISkin")

    using StyleArray = System::TypeArrayOf<GUIStyle>;

    // One empty extra style.
    GUISkin() { m_CustomStyles = StyleArray::New(1); }

    Ref<Font> get_font() { return m_Font; }
    Ref<GUIStyle> get_box() { return m_box; }
    Ref<GUIStyle> get_button() { return m_button; }
    Ref<GUIStyle> get_toggle() { return m_toggle; }
    Ref<GUIStyle> get_label() { return m_label; }
    Ref<GUIStyle> get_textField() { return m_textField; }
    Ref<GUIStyle> get_textArea() { return m_textArea; }
    Ref<GUIStyle> get_window() { return m_window; }
    Ref<GUIStyle> get_horizontalScrollbar() { return m_horizontalScrollbar; }
    Ref<GUIStyle> get_verticalScrollbar() { return m_verticalScrollbar; }
    Ref<GUIStyle> get_scrollView() { return m_ScrollView; }
    MIREL_METHOD(get_font)
    MIREL_METHOD(get_box)
    MIREL_METHOD(get_button)
    MIREL_METHOD(get_toggle)
    MIREL_METHOD(get_label)
    MIREL_METHOD(get_textField)
    MIREL_METHOD(get_textArea)
    MIREL_METHOD(get_window)
    MIREL_METHOD(get_horizontalScrollbar)
    MIREL_METHOD(get_verticalScrollbar)
    MIREL_METHOD(get_scrollView)

    // The stored fields, in the stored order.
    MIREL_FIELD_F(Ref<Font>, m_Font, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_box, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_button, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_toggle, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_label, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_textField, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_textArea, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_window, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_horizontalSlider, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_horizontalSliderThumb, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_verticalSlider, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_verticalSliderThumb, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_horizontalScrollbar, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_horizontalScrollbarThumb, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_horizontalScrollbarLeftButton, Mirel::ScriptRuntime::kFieldPrivate,
                  SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_horizontalScrollbarRightButton, Mirel::ScriptRuntime::kFieldPrivate,
                  SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_verticalScrollbar, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_verticalScrollbarThumb, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_verticalScrollbarUpButton, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_verticalScrollbarDownButton, Mirel::ScriptRuntime::kFieldPrivate,
                  SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_ScrollView, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    // Also read under its older stored name, "customStyles".
    MIREL_FIELD_F(Ref<StyleArray>, m_CustomStyles, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
};

} // namespace MirelEngine
