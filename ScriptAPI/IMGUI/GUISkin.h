#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/Text/ManagedStringComparer.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Text/Font.h"

// MirelEngine.GUISkin: the styles of the immediate-mode GUI as one asset: a font, twenty built-in
// style slots in their stored order, the skin's extra styles and the text-editing settings. Styles
// are found by name through a table built from the slots' fixed names and the extra styles' own
// names (ignoring case; a later entry shadows an earlier one), rebuilt by every Apply. Main thread.
namespace MirelEngine
{

// The text-editing settings of a skin. Main thread.
class GUISettings final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUISettings, System::Object, "MirelEngine", "GUISettings")

    GUISettings()
    {
        m_CursorColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
        m_SelectionColor = Color{0.5f, 0.5f, 1.0f, 1.0f};
    }

    bool get_doubleClickSelectsWord() { return m_DoubleClickSelectsWord; }
    bool get_tripleClickSelectsLine() { return m_TripleClickSelectsLine; }
    Color get_cursorColor() { return m_CursorColor; }
    Color get_selectionColor() { return m_SelectionColor; }
    // The stored speed when it is 0 or more, else the platform's.
    float get_cursorFlashSpeed() { return m_CursorFlashSpeed >= 0.0f ? m_CursorFlashSpeed : s_GetCursorFlashSpeed(); }
    MIREL_METHOD(get_doubleClickSelectsWord)
    MIREL_METHOD(get_tripleClickSelectsLine)
    MIREL_METHOD(get_cursorColor)
    MIREL_METHOD(get_selectionColor)
    MIREL_METHOD(get_cursorFlashSpeed)

    MIREL_FIELD_F(bool, m_DoubleClickSelectsWord, Mirel::ScriptRuntime::kFieldPrivate) = true;
    MIREL_FIELD_F(bool, m_TripleClickSelectsLine, Mirel::ScriptRuntime::kFieldPrivate) = true;
    MIREL_FIELD_F(Color, m_CursorColor, Mirel::ScriptRuntime::kFieldPrivate);
    // Negative: the platform's speed.
    MIREL_FIELD_F(float, m_CursorFlashSpeed, Mirel::ScriptRuntime::kFieldPrivate) = -1.0f;
    MIREL_FIELD_F(Color, m_SelectionColor, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_BOUND_MEMBER(s_GetCursorFlashSpeed, float(), "MirelEngine.GUISettings::Internal_GetCursorFlashSpeed()");
};

// Told that another skin was made current.
using SkinChangedDelegate = Mirel::ScriptRuntime::Delegate<void()>;

class GUISkin final : public ScriptableObject
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUISkin, ScriptableObject, "MirelEngine", "GUISkin")

    using StyleArray = System::TypeArrayOf<GUIStyle>;
    using StyleTable = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<GUIStyle>>;

    static constexpr int32_t kBuiltInStyleCount = 20;

    // New settings and one empty extra style.
    GUISkin()
    {
        m_Settings = Mirel::ScriptRuntime::New<GUISettings>();
        m_CustomStyles = StyleArray::New(1);
    }

    // The engine's enable message.
    void OnEnable() { Apply(); }
    MIREL_METHOD(OnEnable)

    Ref<Font> get_font() { return m_Font; }
    // Also the default font of all styles when this skin is the current one.
    void set_font(Ref<Font> value)
    {
        m_Font = value;
        if (s_Current.Get() == this)
            GUIStyle::SetDefaultFont(value);
        Apply();
    }
    MIREL_METHOD(get_font)
    MIREL_METHOD(set_font)

#define MIREL_GUISKIN_SLOT(Property, Field)                                                                            \
    Ref<GUIStyle> get_##Property()                                                                                     \
    {                                                                                                                  \
        return Field;                                                                                                  \
    }                                                                                                                  \
    void set_##Property(Ref<GUIStyle> value)                                                                           \
    {                                                                                                                  \
        Field = value;                                                                                                 \
        Apply();                                                                                                       \
    }                                                                                                                  \
    MIREL_METHOD(get_##Property)                                                                                       \
    MIREL_METHOD(set_##Property)
    MIREL_GUISKIN_SLOT(box, m_box)
    MIREL_GUISKIN_SLOT(button, m_button)
    MIREL_GUISKIN_SLOT(toggle, m_toggle)
    MIREL_GUISKIN_SLOT(label, m_label)
    MIREL_GUISKIN_SLOT(textField, m_textField)
    MIREL_GUISKIN_SLOT(textArea, m_textArea)
    MIREL_GUISKIN_SLOT(window, m_window)
    MIREL_GUISKIN_SLOT(horizontalSlider, m_horizontalSlider)
    MIREL_GUISKIN_SLOT(horizontalSliderThumb, m_horizontalSliderThumb)
    MIREL_GUISKIN_SLOT(verticalSlider, m_verticalSlider)
    MIREL_GUISKIN_SLOT(verticalSliderThumb, m_verticalSliderThumb)
    MIREL_GUISKIN_SLOT(horizontalScrollbar, m_horizontalScrollbar)
    MIREL_GUISKIN_SLOT(horizontalScrollbarThumb, m_horizontalScrollbarThumb)
    MIREL_GUISKIN_SLOT(horizontalScrollbarLeftButton, m_horizontalScrollbarLeftButton)
    MIREL_GUISKIN_SLOT(horizontalScrollbarRightButton, m_horizontalScrollbarRightButton)
    MIREL_GUISKIN_SLOT(verticalScrollbar, m_verticalScrollbar)
    MIREL_GUISKIN_SLOT(verticalScrollbarThumb, m_verticalScrollbarThumb)
    MIREL_GUISKIN_SLOT(verticalScrollbarUpButton, m_verticalScrollbarUpButton)
    MIREL_GUISKIN_SLOT(verticalScrollbarDownButton, m_verticalScrollbarDownButton)
    MIREL_GUISKIN_SLOT(scrollView, m_ScrollView)
#undef MIREL_GUISKIN_SLOT

    Ref<StyleArray> get_customStyles()
    {
        return m_CustomStyles;
    }
    void set_customStyles(Ref<StyleArray> value)
    {
        m_CustomStyles = value;
        Apply();
    }
    MIREL_METHOD(get_customStyles)
    MIREL_METHOD(set_customStyles)

    // A skin the loader made without running the constructor gets its settings on first use.
    Ref<GUISettings> get_settings()
    {
        if (m_Settings.IsNull())
            m_Settings = Mirel::ScriptRuntime::New<GUISettings>();
        return m_Settings;
    }
    MIREL_METHOD(get_settings)

    // What unknown style names get: red text, stretching vertically. Made on first use.
    static Ref<GUIStyle> ErrorStyle()
    {
        if (s_Error.IsNull())
            s_Error = Mirel::ScriptRuntime::New<GUIStyle>();
        return s_Error;
    }
    MIREL_METHOD(ErrorStyle)

    // The name table again from the slots and the extra styles.
    void Apply();
    void BuildStyleCache();
    // The style of that name ignoring case, or null; a destroyed skin logs an error and gives null.
    Ref<GUIStyle> FindStyle(Ref<System::String> styleName);
    // As FindStyle, but an unknown name logs a warning and gives the error style (never null).
    Ref<GUIStyle> GetStyle(Ref<System::String> styleName);
    // Stores this skin as the current one, makes its font the styles' default and tells the
    // listener.
    void MakeCurrent();
    // The styles the table holds.
    Ref<System::Collections::IEnumerator> GetEnumerator();
    MIREL_METHOD(Apply)
    MIREL_METHOD(BuildStyleCache)
    MIREL_METHOD(FindStyle)
    MIREL_METHOD(GetStyle)
    MIREL_METHOD(MakeCurrent)

    // The fixed name of built-in slot i (0-based, stored order).
    static const char* BuiltInStyleName(int32_t slot);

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
    MIREL_FIELD_F(Ref<GUIStyle>, m_horizontalScrollbarLeftButton, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_horizontalScrollbarRightButton, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_verticalScrollbar, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_verticalScrollbarThumb, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_verticalScrollbarUpButton, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_verticalScrollbarDownButton, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(Ref<GUIStyle>, m_ScrollView, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    // Also read under its older stored name, "customStyles".
    MIREL_FIELD_F(Ref<StyleArray>, m_CustomStyles, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    // Made by the constructor; not part of the stored skin.
    MIREL_FIELD_F(Ref<GUISettings>, m_Settings, Mirel::ScriptRuntime::kFieldPrivate);
    // Null until built.
    MIREL_FIELD_F(Ref<StyleTable>, m_Styles, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_STATIC_FIELD_F(Ref<GUIStyle>, s_Error, Mirel::ScriptRuntime::kFieldPrivate);
    // Nothing in the player sets it.
    MIREL_STATIC_FIELD_F(Ref<SkinChangedDelegate>, s_SkinChanged, Mirel::ScriptRuntime::kFieldPublic);
    // The skin made current last, kept even after it was destroyed.
    MIREL_STATIC_FIELD_F(Ref<GUISkin>, s_Current, Mirel::ScriptRuntime::kFieldPublic);

private:
    // The slots in stored order.
    Ref<GUIStyle>* Slot(int32_t slot);
};

} // namespace MirelEngine
