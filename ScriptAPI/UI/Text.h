#pragma once

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/UI/Graphic.h"

// MirelEngine.UI.Text: a canvas UI label. Its colour is the Graphic's; assigning a different text
// marks the element for redraw. Main thread only.
namespace MirelEngine::UI
{

class Text : public Graphic
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Text, Graphic, "MirelEngine.UI", "Text")
    Text() { m_Text = System::String::New(""); }

    MIREL_FIELD_F(Ref<System::String>, m_Text, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);

    Ref<System::String> get_text() { return m_Text; }
    // Null is the empty text.
    void set_text(Ref<System::String> value)
    {
        if (value.IsNull())
            value = System::String::New("");
        if (System::String::Equals(m_Text, value))
            return;
        m_Text = value;
        SetVerticesDirty();
    }
    MIREL_METHOD(get_text)
    MIREL_METHOD(set_text)
};

} // namespace MirelEngine::UI
