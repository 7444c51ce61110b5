#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/Flow/DeckToggleTool.h"
#include "Game/Levels/Flow/TutorialBridgeEvents.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Progress/LevelRegistry.h"

namespace Game
{
void RegisterTutorialDeckClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The tutorial's tap that turns a road link from deck to support and back.
    Mirel::ScriptRuntime::RegisterClass<DeckToggleTool>(image);
    // The tutorial's events from reference bridges, one row a bridge.
    Mirel::ScriptRuntime::RegisterClass<TutorialBridgeEvent>(image);
    Mirel::ScriptRuntime::RegisterClass<TutorialBridgeEvents>(image);
}
} // namespace Game
