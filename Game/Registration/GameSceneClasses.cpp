#include "Game/Registration/GameClassAreas.h"

#include "Game/LevelState/SceneMode.h"
#include "Game/Levels/Environment/BrakingZone.h"
#include "Game/Levels/Environment/BuildModeRenderers.h"
#include "Game/Levels/Environment/LevelObjectRespawner.h"
#include "Game/Levels/Records/RopeEndConstraint.h"
#include "Game/Levels/Records/SmallRecords.h"
#include "Game/Levels/Run/StatisticsTracker.h"
#include "Game/Levels/Scene/FlagChildHider.h"
#include "Game/Levels/Scene/SpeedGauge.h"
#include "Game/Levels/Scene/SunShadowDistance.h"
#include "Game/Levels/Scene/RopeDistanceConstraint.h"
#include "Game/Levels/Scene/ValueHolder.h"
#include "Game/Levels/Startup/LeaderboardComponents.h"
#include "Game/Levels/Startup/RatingDialogTrigger.h"
#include "Game/Levels/Views/SceneModeView.h"
#include "Game/Online/StorePageLinks.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Framework/Components/GameStateFlags.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Progress/LevelRegistry.h"

namespace Game
{
void RegisterGameSceneClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Small records and the idle drive input.
    Mirel::ScriptRuntime::RegisterClass<ParsedTuningRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<PercentDisplay>(image);
    Mirel::ScriptRuntime::RegisterClass<PercentEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<ValueRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<IntPair>(image);
    Mirel::ScriptRuntime::RegisterClass<IdleDriveInput>(image);
    // The speed gauge and the effect and advertisement-dependent spawners.
    Mirel::ScriptRuntime::RegisterClass<SpeedGauge>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelEffectSpawner>(image);
    Mirel::ScriptRuntime::RegisterClass<AdDependentChild>(image);
    Mirel::ScriptRuntime::RegisterClass<AdDependentSpawner>(image);
    // The best-score reporter, the leaderboards button and the sign-in at start.
    Mirel::ScriptRuntime::RegisterClass<BestScoreTotalReporter>(image);
    Mirel::ScriptRuntime::RegisterClass<LeaderboardsButton>(image);
    Mirel::ScriptRuntime::RegisterClass<AutoSignIn>(image);
    // The achievements button and the services' start-up trigger.
    Mirel::ScriptRuntime::RegisterClass<AchievementsButton>(image);
    Mirel::ScriptRuntime::RegisterClass<GameServicesStarter>(image);

    // Small scene components (the scene mode with its setter and view, the child hider, the value
    // holder), the statistics tracker, and the rating dialog with the store-page settings it reads.
    Mirel::ScriptRuntime::RegisterClass<SceneMode>(image);
    Mirel::ScriptRuntime::RegisterClass<SceneModeSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<SceneModeView>(image);
    Mirel::ScriptRuntime::RegisterClass<FlagChildHider>(image);
    Mirel::ScriptRuntime::RegisterClass<ValueHolder>(image);
    Mirel::ScriptRuntime::RegisterClass<RopeEndConstraint>(image);
    Mirel::ScriptRuntime::RegisterClass<RopeDistanceConstraint>(image);
    Mirel::ScriptRuntime::RegisterClass<StatisticsTracker>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::StorePageLinks>(image);
    Mirel::ScriptRuntime::RegisterClass<RatingDialogTrigger>(image);

    // The level's surroundings: the braking zone, the respawned objects and the building aids.
    Mirel::ScriptRuntime::RegisterClass<BrakingZone>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelObjectRespawner>(image);
    Mirel::ScriptRuntime::RegisterClass<RespawnRoot>(image);
    Mirel::ScriptRuntime::RegisterClass<RespawnableObject>(image);
    Mirel::ScriptRuntime::RegisterClass<BuildModeRenderers>(image);
    Mirel::ScriptRuntime::RegisterClass<SunShadowDistance>(image);
}
} // namespace Game
