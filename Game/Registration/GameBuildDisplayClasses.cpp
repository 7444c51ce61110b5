#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/Views/BuildingDisplayBindings.h"
#include "Game/Store/WorldUnlockPurchase.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Online/AnalyticsEventReporter.h"

namespace Game
{
void RegisterBuildDisplayClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The building screen's budget displays, the value passed on and the link-limit flag setter.
    Mirel::ScriptRuntime::RegisterClass<SpentBudgetText>(image);
    Mirel::ScriptRuntime::RegisterClass<BudgetColour>(image);
    Mirel::ScriptRuntime::RegisterClass<BridgePassThroughBinder>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildFlagSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildNoticeText>(image);
    // The world item's buy button.
    Mirel::ScriptRuntime::RegisterClass<Store::WorldUnlockPurchase>(image);
}
} // namespace Game
