/*
 * Joins a tag and a message through a template and routes the text by the caller's level, keeping
 * nothing between calls. Error formats before it chooses between logging, raising and dropping,
 * while Warning and Info test the level first and leave the arguments unconverted when it does not
 * match.
 */
#include "Game/Utilities/Logging/LevelLog.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Formatted(const char* format, const Ref<System::Object>& a, const Ref<System::Object>& b)
{
    return System::String::Format(Ref<System::String>(System::String::New(format)), a, b);
}
} // namespace

void LevelLog::Error(int32_t level, Ref<System::Object> a, Ref<System::Object> b)
{
    if (level == 0)
        return;
    Ref<System::String> text = Formatted(kErrorTemplate, a, b);
    switch (level)
    {
    case 1:
    case 3:
    case 4:
    case 5:
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(text.Get()));
        break;
    case 2:
        // The raise leaves the function, so no break is needed before the default case.
        SR::RuntimeApiRaiseException(SR::New<System::Exception>(text));
    default:
        break;
    }
}

void LevelLog::Warning(int32_t level, Ref<System::Object> a, Ref<System::Object> b)
{
    // Level 3 therefore logs errors but no warnings.
    if (level == 4 || level == 5)
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Formatted(kWarningTemplate, a, b).Get()));
}

void LevelLog::Info(int32_t level, Ref<System::Object> a, Ref<System::Object> b)
{
    if (level == 5)
        ME::Debug::DebugLogMessage(Ref<System::Object>(Formatted(kInfoTemplate, a, b).Get()));
}

int32_t LevelLog::MapLevel(int32_t level)
{
    switch (level)
    {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
    case 3:
        return 2;
    // Takes 4 and 5 and also values outside the scale: -1 maps to 3, not to silence.
    default:
        return 3;
    }
}

} // namespace Game
