#include "Game/GameClassAreas.h"

#include "Game/Levels/Views/LevelScreenParts.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterLevelScreensClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The level screens' own parts: the playing level as context, material buttons, back to menu.
    Mirel::ScriptRuntime::RegisterClass<SelectedLevelContext>(image);
    Mirel::ScriptRuntime::RegisterClass<MaterialSelectButton>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelMenuAction>(image);
}
} // namespace Game
