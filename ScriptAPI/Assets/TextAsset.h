#pragma once

#include "ScriptAPI/Core/Object.h"

#include <cstdint>

// MirelEngine.TextAsset: text or bytes shipped with the player. Each read makes a new string or
// array. Main thread, like every script.
namespace MirelEngine
{

class TextAsset : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TextAsset, Object, "MirelEngine", "TextAsset")
    TextAsset() {}

    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

    // The stored bytes as UTF-8, up to the first zero byte.
    Ref<System::String> get_text() { return s_GetText(this); }
    // Every stored byte, zero bytes included.
    Ref<ByteArray> get_bytes()
    {
        ByteArray::StaticClass();
        return Ref<ByteArray>::FromObject(s_GetBytes(this));
    }

    MIREL_BOUND_MEMBER(s_GetText, System::String*(System::Object*), "MirelEngine.TextAsset::get_text()");
    MIREL_BOUND_MEMBER(s_GetBytes, System::Array*(System::Object*), "MirelEngine.TextAsset::get_bytes()");
};

} // namespace MirelEngine
