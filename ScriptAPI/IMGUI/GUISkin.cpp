/*
 * Keeps a skin's table of styles by name and answers lookups in it. Apply rebuilds the table when
 * the skin is enabled and after a property setter changes it, while FindStyle and GetEnumerator
 * build it themselves when it is still null. A rebuild fills empty slots, names the slot styles
 * and then lets the extra styles override them. GetStyle turns a failed lookup into the shared
 * error style, and MakeCurrent stores the skin in the static that GUIStyle::FromName reads.
 */
#include "ScriptAPI/IMGUI/GUISkin.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/IMGUI/Event.h"

#include <string>

namespace MirelEngine
{
namespace
{
// The slots' fixed names, in stored order; the built-in skin's styles carry the same names.
constexpr const char* kSlotNames[GUISkin::kBuiltInStyleCount] = {
    "box",
    "button",
    "toggle",
    "label",
    "textfield",
    "textarea",
    "window",
    "horizontalslider",
    "horizontalsliderthumb",
    "verticalslider",
    "verticalsliderthumb",
    "horizontalscrollbar",
    "horizontalscrollbarthumb",
    "horizontalscrollbarleftbutton",
    "horizontalscrollbarrightbutton",
    "verticalscrollbar",
    "verticalscrollbarthumb",
    "verticalscrollbarupbutton",
    "verticalscrollbardownbutton",
    "scrollview",
};

// The order slots are filled and entered in: the window before the two text styles.
constexpr int32_t kSlotOrder[GUISkin::kBuiltInStyleCount] = {0,  1,  2,  3,  6,  4,  5,  7,  8,  9,
                                                             10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
} // namespace

// An index outside 0 to 19 gives an empty string, not null.
const char* GUISkin::BuiltInStyleName(int32_t slot)
{
    return slot >= 0 && slot < kBuiltInStyleCount ? kSlotNames[slot] : "";
}

// Gives the address of the field, so the caller can replace the reference as well as read it. The
// index is not checked and must be 0 to 19.
Ref<GUIStyle>* GUISkin::Slot(int32_t slot)
{
    // Must keep the order of kSlotNames: index 5 is m_textArea here and "textarea" there.
    // Reordering one list alone would register styles under the wrong names.
    Ref<GUIStyle>* slots[kBuiltInStyleCount] = {
        &m_box,
        &m_button,
        &m_toggle,
        &m_label,
        &m_textField,
        &m_textArea,
        &m_window,
        &m_horizontalSlider,
        &m_horizontalSliderThumb,
        &m_verticalSlider,
        &m_verticalSliderThumb,
        &m_horizontalScrollbar,
        &m_horizontalScrollbarThumb,
        &m_horizontalScrollbarLeftButton,
        &m_horizontalScrollbarRightButton,
        &m_verticalScrollbar,
        &m_verticalScrollbarThumb,
        &m_verticalScrollbarUpButton,
        &m_verticalScrollbarDownButton,
        &m_ScrollView,
    };
    return slots[slot];
}

void GUISkin::Apply()
{
    // A missing array is only reported; the table is still built from the slots.
    if (m_CustomStyles.IsNull())
        Debug::DebugLogMessage(Ref<System::Object>(System::String::New("The skin has no custom styles array.")));
    BuildStyleCache();
}

void GUISkin::BuildStyleCache()
{
    // After this pass no slot is null, which the next loop needs because it calls set_name without
    // a test.
    for (int32_t slot : kSlotOrder)
    {
        Ref<GUIStyle>& style = *Slot(slot);
        if (style.IsNull())
            style = Mirel::ScriptRuntime::New<GUIStyle>();
    }
    // Starting from a new table drops the names of extra styles that have since been removed or
    // renamed.
    m_Styles = StyleTable::New(System::StringComparer::get_OrdinalIgnoreCase());
    for (int32_t slot : kSlotOrder)
    {
        Ref<System::String> name = System::String::New(kSlotNames[slot]);
        Ref<GUIStyle> style = *Slot(slot);
        m_Styles->Set(name, style);
        // The slot's fixed name replaces whatever name the style had. One style put in both box
        // and button is found under either name but ends up named "button", the later slot.
        style->set_name(name);
    }
    // Entered last so that an extra style named "Button" replaces the table's "button" entry; the
    // m_button field still holds the slot's own style.
    if (!m_CustomStyles.IsNull())
    {
        const int32_t count = m_CustomStyles->GetLength();
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<GUIStyle> style((*m_CustomStyles)[i]);
            if (!style.IsNull())
                m_Styles->Set(style->get_name(), style);
        }
    }
    // The error style is shared by all skins, so each rebuild puts these two settings back.
    Ref<GUIStyle> error = ErrorStyle();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color{1.0f, 0.0f, 0.0f, 1.0f});
}

Ref<GUIStyle> GUISkin::FindStyle(Ref<System::String> styleName)
{
    // Tested before the table is touched, so a destroyed skin never builds one.
    if (!IsAlive(Ref<MirelEngine::Object>(this)))
    {
        Debug::DebugLogErrorMessage(
            Ref<System::Object>(System::String::New("A destroyed skin was asked for a style.")));
        return nullptr;
    }
    if (m_Styles.IsNull())
        BuildStyleCache();
    Ref<GUIStyle> style;
    // A null name is a plain miss here; the log entry for it comes from GetStyle.
    if (styleName.IsNull() || !m_Styles->TryGetValue(styleName, style))
        return nullptr;
    return style;
}

Ref<GUIStyle> GUISkin::GetStyle(Ref<System::String> styleName)
{
    Ref<GUIStyle> style = FindStyle(styleName);
    if (!style.IsNull())
        return style;
    Ref<Event> current = Event::get_current();
    std::string text = "Unable to find style '";
    text += styleName.IsNull() ? std::string() : styleName->ToUTF8();
    text += "' in skin '";
    // A destroyed skin is not asked for its name. Its lookup leaves two log entries, the error
    // from FindStyle and this warning.
    text += IsAlive(Ref<MirelEngine::Object>(this)) ? get_name()->ToUTF8() : std::string("(destroyed)");
    text += "' in event type ";
    // -1 stands for no current event.
    text += std::to_string(current.IsNull() ? -1 : current->get_type());
    Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(text.c_str())));
    return ErrorStyle();
}

void GUISkin::MakeCurrent()
{
    // Stored before the listener runs, so the listener already sees the new skin. There is no test
    // for the same skin, so a repeated call notifies again.
    s_Current = Ref<GUISkin>(this);
    GUIStyle::SetDefaultFont(m_Font);
    if (!s_SkinChanged.IsNull())
        s_SkinChanged->Invoke();
}

Ref<System::Collections::IEnumerator> GUISkin::GetEnumerator()
{
    if (m_Styles.IsNull())
        BuildStyleCache();
    // The styles are copied to a list, so a rebuild during the walk does not disturb the
    // enumerator.
    Ref<System::Collections::ArrayList> styles = Mirel::ScriptRuntime::New<System::Collections::ArrayList>();
    m_Styles->ForEach(
        [&](const Ref<System::String>&, const Ref<GUIStyle>& style) { styles->Add(Ref<System::Object>(style.Get())); });
    return styles->GetEnumerator();
}

} // namespace MirelEngine
