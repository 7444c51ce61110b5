#include "Game/GameClassAreas.h"

#include "Game/Replay/ReplayKeys.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameReplayKeysClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The replay's keyframe helpers.
    Mirel::ScriptRuntime::RegisterClass<ReplayKeys>(image);
}
} // namespace Game
