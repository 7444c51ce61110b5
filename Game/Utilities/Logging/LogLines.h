#pragma once

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

// The game's native log lines: a UTF-8 text logged through the script log as an information line,
// a warning or an error, as script code would log it. Main thread.
namespace Game
{

inline void LogInfo(const std::string& line)
{
    MirelEngine::Debug::DebugLogMessage(
        Mirel::ScriptRuntime::Ref<System::Object>(System::String::New(line.c_str(), line.size())));
}

inline void LogWarning(const std::string& line)
{
    MirelEngine::Debug::DebugLogWarningMessage(
        Mirel::ScriptRuntime::Ref<System::Object>(System::String::New(line.c_str(), line.size())));
}

inline void LogError(const std::string& line)
{
    MirelEngine::Debug::DebugLogErrorMessage(
        Mirel::ScriptRuntime::Ref<System::Object>(System::String::New(line.c_str(), line.size())));
}

} // namespace Game
