#pragma once

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Object.h"

// MirelEngine.GUIContent: what an immediate-mode GUI control shows: a text, an image and a tooltip.
// Plain managed data. Main thread.
namespace MirelEngine
{

class GUIContent final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUIContent, System::Object, "MirelEngine", "GUIContent")

    // Empty text and tooltip, no image.
    GUIContent()
    {
        m_Text = System::String::New("");
        m_Tooltip = System::String::New("");
    }

    MIREL_FIELD_F(Ref<System::String>, m_Text, Mirel::ScriptRuntime::kFieldPrivate);
    // The texture shown with the text, if any.
    MIREL_FIELD_F(Ref<Object>, m_Image, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::String>, m_Tooltip, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<System::String> get_text() { return m_Text; }
    void set_text(Ref<System::String> value) { m_Text = value; }
    Ref<Object> get_image() { return m_Image; }
    void set_image(Ref<Object> value) { m_Image = value; }
    Ref<System::String> get_tooltip() { return m_Tooltip; }
    void set_tooltip(Ref<System::String> value) { m_Tooltip = value; }
    MIREL_METHOD(get_text)
    MIREL_METHOD(set_text)
    MIREL_METHOD(get_image)
    MIREL_METHOD(set_image)
    MIREL_METHOD(get_tooltip)
    MIREL_METHOD(set_tooltip)
};

} // namespace MirelEngine
