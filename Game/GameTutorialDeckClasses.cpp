#include "Game/GameClassAreas.h"

#include "Game/Bridge/Input/DeckToggleTool.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterTutorialDeckClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The tutorial's tap that turns a road link from deck to support and back.
    Mirel::ScriptRuntime::RegisterClass<DeckToggleTool>(image);
}
} // namespace Game
