#pragma once

// The managed GUI content as the GUI's internal calls read it, and the current GUI state they
// work on. Only the GUI binding sources include this.
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <cstring>

namespace gui_bindings
{
// A managed GUIContent holds its text, image and tooltip in its first three fields.
inline ManagedObject* ContentField(ManagedObject* content, int index)
{
    ManagedObject* value = nullptr;
    std::memcpy(&value, reinterpret_cast<const char*>(content) + kPointerHolderFieldOffset + index * sizeof(void*),
                sizeof(value));
    return value;
}

inline std::u16string ContentText(ManagedObject* string)
{
    if (string == nullptr)
        return std::u16string();
    const ManagedString* text = reinterpret_cast<const ManagedString*>(string);
    return std::u16string(text->GetChars(), size_t(text->GetLength()));
}

// One of the two process-wide temporary contents, filled from the managed one; a null content
// is reported and reads as empty.
inline const GUIContent& TemporaryContent(ManagedObject* content, int which = 0)
{
    static GUIContent s_Temporaries[2];
    GUIContent& out = s_Temporaries[which];
    if (content == nullptr)
    {
        LogPrintf("GUIContent is null. Use GUIContent.none.\n");
        out = GUIContent();
        return out;
    }
    out.text = ContentText(ContentField(content, 0));
    ManagedObject* image = ContentField(content, 1);
    out.image = image != nullptr ? ScriptingObjectGetInstanceId(image) : 0;
    out.tooltip = ContentText(ContentField(content, 2));
    return out;
}

// Without GUI states (no GUI module) the calls work on nothing: answers are neutral.
inline GUIState* CurrentState()
{
    return HaveGUIStates() ? &GetGUIState() : nullptr;
}
} // namespace gui_bindings
