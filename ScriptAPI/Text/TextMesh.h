#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Text/Font.h"

// MirelEngine.TextMesh: the script side of 3D text. Setting the text or the font stores a changed
// value and lays the text mesh out again; an equal value changes nothing. No managed field; the
// native side raises NullReferenceException for a null or destroyed receiver. Main thread.
namespace MirelEngine
{

class TextMesh : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TextMesh, Component, "MirelEngine", "TextMesh")
    TextMesh() {}

    // Null is empty text.
    void set_text(Ref<System::String> value) { s_SetText(this, value.Get()); }
    // Null (or a destroyed font) is the built-in font.
    void set_font(Ref<Font> value) { s_SetFont(this, value.Get()); }
    MIREL_METHOD(set_text)
    MIREL_METHOD(set_font)

    MIREL_BOUND_MEMBER(s_SetText, void(System::Object*, System::String*), "MirelEngine.TextMesh::set_text(System.String)");
    MIREL_BOUND_MEMBER(s_SetFont, void(System::Object*, System::Object*), "MirelEngine.TextMesh::set_font(MirelEngine.Font)");
};

} // namespace MirelEngine
