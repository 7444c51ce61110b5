#include "Game/GameClassAreas.h"

#include "Game/Levels/Views/ItemContexts.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameMenuClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The records a world or level item stands for, set by the list that makes the item.
    Mirel::ScriptRuntime::RegisterClass<WorldItemContext>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelItemContext>(image);
}
} // namespace Game
