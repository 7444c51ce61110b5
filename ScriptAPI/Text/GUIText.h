#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Graphics/GUIElement.h"
#include "ScriptAPI/Text/TextGenerator.h"

// MirelEngine.GUIText: the script side of the legacy screen text element: its text, line alignment
// and anchor can be set; nothing else is reachable from scripts. No managed field; the native side
// raises NullReferenceException for a null or destroyed receiver. Main thread.
namespace MirelEngine
{

enum class TextAlignment : int32_t
{
    Left = 0,
    Center = 1,
    Right = 2,
};
MIREL_ENUM(TextAlignment, "MirelEngine", "TextAlignment")
MIREL_ENUM_VALUES(TextAlignment, {"Left", TextAlignment::Left}, {"Center", TextAlignment::Center},
                  {"Right", TextAlignment::Right})

class GUIText : public GUIElement
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUIText, GUIElement, "MirelEngine", "GUIText")
    GUIText() {}

    // Null is empty text.
    void set_text(Ref<System::String> value) { s_SetText(this, value.Get()); }
    void set_alignment(TextAlignment value) { s_SetAlignment(this, int32_t(value)); }
    void set_anchor(TextAnchor value) { s_SetAnchor(this, int32_t(value)); }
    MIREL_METHOD(set_text)
    MIREL_METHOD(set_alignment)
    MIREL_METHOD(set_anchor)

    MIREL_BOUND_MEMBER(s_SetText, void(System::Object*, System::String*), "MirelEngine.GUIText::set_text(System.String)");
    MIREL_BOUND_MEMBER(s_SetAlignment, void(System::Object*, int32_t),
                       "MirelEngine.GUIText::set_alignment(MirelEngine.TextAlignment)");
    MIREL_BOUND_MEMBER(s_SetAnchor, void(System::Object*, int32_t), "MirelEngine.GUIText::set_anchor(MirelEngine.TextAnchor)");
};

} // namespace MirelEngine
