#pragma once

// The cloud mirror's bridge between its own text and the managed strings and log of the script
// runtime.
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game::Persistence::CloudText
{
using Mirel::ScriptRuntime::Ref;

inline Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

// Empty for a null string.
inline std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

inline void LogLine(const std::string& text)
{
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(Text(text).Get()));
}

inline void LogError(const std::string& text)
{
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(text).Get()));
}
} // namespace Game::Persistence::CloudText
