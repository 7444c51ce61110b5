#include "Game/GameClassAreas.h"

#include "Game/Levels/Flow/GamePauseState.h"
#include "Game/Utilities/NestedPrefab.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameReplayPlayerClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    // What playback leans on: the game's pause flag and the prefabs nested in others.
    RegisterClass<GamePauseState>(image);
    RegisterClass<NestedPrefab>(image);
}
} // namespace Game
