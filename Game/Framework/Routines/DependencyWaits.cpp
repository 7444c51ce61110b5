/*
 * Logs the warning for a coming retry; attempt counts from zero, so attempt 1 with attempts 3
 * reads "attempt 2 of 3".
 */
#include "Game/Framework/Routines/DependencyWaits.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Tarnwell
{

void WarnRetry(int32_t attempt, int32_t attempts)
{
    const std::string message =
        "Operation failed, retrying: attempt " + std::to_string(attempt + 1) + " of " + std::to_string(attempts);
    MirelEngine::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(message.c_str())));
}

} // namespace Tarnwell
