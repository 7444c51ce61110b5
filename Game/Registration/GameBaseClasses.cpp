/*
 * Registers the shared classes that later areas of the game build on, along with small records,
 * level goals and logging classes. The function works down a flat list on one image, with no
 * branches and no state kept between calls. The framework's classes are already in the image when
 * it runs, so the game's bases can stand on them here. What matters when editing is position:
 * within this list, and of this area among the others.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Bridge/SavedBridges/PartRecordComparer.h"
#include "Game/Levels/Views/LevelGoals.h"
#include "Game/Progress/LevelRecord.h"
#include "Game/LevelState/PlaybackFlow.h"
#include "Game/Levels/Replay/PlaybackToggle.h"
#include "Game/Online/Ads/VariantPrefabSpawner.h"
#include "Game/Utilities/FloatRecords.h"
#include "Game/Utilities/GameBases.h"
#include "Game/Utilities/InequalityPredicates.h"
#include "Game/Utilities/Logging/LevelLog.h"
#include "Game/Utilities/Logging/LogMask.h"
#include "Game/Utilities/PlaceholderClasses.h"
#include "Game/Utilities/RecordCollections.h"
#include "Game/Persistence/ToggleSettingBehaviour.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Online/Ads/AdResultReceiver.h"
#include "Game/Progress/WorldRecord.h"

namespace Game
{
// GameClassAreas.h places this area after the start-up, level, bridge and input areas and before
// the vehicle area. A class in those four areas therefore cannot count on a base registered here,
// while one from the vehicle area onward can. The image goes unchecked into each call and nothing
// is returned, so the caller has to pass a valid one.
void RegisterGameBaseClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The game's small classes placed with the framework: its bases over the framework's and the
    // engine's, two float records, the list and dictionary of records, the inequality predicates,
    // the two classes without behaviour, the level goals' screen pieces, the playback button and
    // the reward flow's variant spawner.
    Mirel::ScriptRuntime::RegisterClass<GameBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<MenuBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelBehaviour>(image);
    Mirel::ScriptRuntime::RegisterClass<GameView>(image);
    Mirel::ScriptRuntime::RegisterClass<GameButton>(image);
    Mirel::ScriptRuntime::RegisterClass<InputConfigurationState>(image);
    Mirel::ScriptRuntime::RegisterClass<InputConfiguration>(image);
    Mirel::ScriptRuntime::RegisterClass<GameComponent>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelComponent>(image);
    Mirel::ScriptRuntime::RegisterClass<MenuComponent>(image);
    Mirel::ScriptRuntime::RegisterClass<EffectComponent>(image);
    Mirel::ScriptRuntime::RegisterClass<FloatRange>(image);
    Mirel::ScriptRuntime::RegisterClass<FloatSize>(image);
    // The list, the table and the two predicates are generic, so they take the generic
    // registration, as IdEquals does in the flow area; RegisterClass serves the ordinary types
    // around them.
    Mirel::ScriptRuntime::RegisterGenericClass<RecordList>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<RecordTable>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<DiffersFromValue>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<DiffersByEquality>(image);
    Mirel::ScriptRuntime::RegisterClass<SceneAnchor>(image);
    Mirel::ScriptRuntime::RegisterClass<EmptyRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<InertNativeCalls>(image);
    Mirel::ScriptRuntime::RegisterClass<InertServiceObject>(image);
    Mirel::ScriptRuntime::RegisterClass<EmptyOperationSet>(image);
    Mirel::ScriptRuntime::RegisterClass<EmptyScriptComponent>(image);
    // The lettered components are C++ types distinct from EmptyScriptComponent, and registration
    // works per type, so the call above does not cover them.
    Mirel::ScriptRuntime::RegisterClass<EmptyScriptComponentB>(image);
    Mirel::ScriptRuntime::RegisterClass<EmptyScriptComponentC>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelLog>(image);
    Mirel::ScriptRuntime::RegisterClass<ServiceError>(image);
    Mirel::ScriptRuntime::RegisterClass<LogMask>(image);
    Mirel::ScriptRuntime::RegisterClass<ToggleSettingBehaviour>(image);
    // LevelGoal goes in ahead of the flip, score and finish goals, and the goal views follow the
    // level record. When adding a goal, keep its base above it or in an earlier area.
    Mirel::ScriptRuntime::RegisterClass<LevelGoal>(image);
    Mirel::ScriptRuntime::RegisterClass<BackFlipGoal>(image);
    Mirel::ScriptRuntime::RegisterClass<FrontFlipGoal>(image);
    Mirel::ScriptRuntime::RegisterClass<ScoreGoal>(image);
    Mirel::ScriptRuntime::RegisterClass<FinishGoal>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelGoalsView>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelGoalItem>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelGoalList>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelGoalTemplates>(image);
    Mirel::ScriptRuntime::RegisterClass<IPlaybackFlow>(image);
    Mirel::ScriptRuntime::RegisterClass<PlaybackToggle>(image);
    Mirel::ScriptRuntime::RegisterClass<VariantChildValue>(image);
    // Qualified because the spawner is declared in the Tarnwell namespace, not directly in Game.
    Mirel::ScriptRuntime::RegisterClass<Tarnwell::VariantPrefabSpawner>(image);
}
} // namespace Game
