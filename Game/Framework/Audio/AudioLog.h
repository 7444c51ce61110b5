#pragma once

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"

// The audio toolkit's small shared helpers: managed texts, the engine's liveness test, and its
// warnings and errors, each a fixed text followed by the id, category or object it concerns
// ("(null)" for none). Main thread.
namespace Game::AudioLog
{
using Mirel::ScriptRuntime::Ref;

inline Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

inline Ref<System::String> OrNull(const Ref<System::String>& value)
{
    return value.IsNull() ? Text("(null)") : value;
}

template <class T>
bool IsAliveObject(const Ref<T>& object)
{
    return MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(object.Get()));
}

inline void Warn(const char* text, const Ref<System::String>& name)
{
    MirelEngine::Debug::DebugLogWarningMessage(
        Ref<System::Object>(System::String::Concat(Text(text), OrNull(name)).Get()));
}

inline void Error(const char* text, const Ref<System::String>& name)
{
    MirelEngine::Debug::DebugLogErrorMessage(
        Ref<System::Object>(System::String::Concat(Text(text), OrNull(name)).Get()));
}

} // namespace Game::AudioLog
