#pragma once

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Object.h"

// MirelEngine.GUIUtility: the process-wide copy buffer that text controls cut, copy and paste
// through. It is the player's own string: nothing reaches the desktop's clipboard, and it starts
// empty. Main thread.
namespace MirelEngine
{

class GUIUtility final : public System::Object
{
    MIREL_CLASS(GUIUtility, System::Object, "MirelEngine", "GUIUtility")

public:
    MIREL_STATIC_FIELD_F(Ref<System::String>, s_CopyBuffer, Mirel::ScriptRuntime::kFieldPrivate);

    // Never null: an unset buffer reads as the empty string.
    static Ref<System::String> get_systemCopyBuffer()
    {
        return s_CopyBuffer.IsNull() ? Ref<System::String>(System::String::New("")) : s_CopyBuffer;
    }
    // Null stores the empty string.
    static void set_systemCopyBuffer(Ref<System::String> value)
    {
        s_CopyBuffer = value.IsNull() ? Ref<System::String>(System::String::New("")) : value;
    }
    MIREL_METHOD(get_systemCopyBuffer)
    MIREL_METHOD(set_systemCopyBuffer)
};

} // namespace MirelEngine
