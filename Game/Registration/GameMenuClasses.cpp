#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/Menu/ItemBinders.h"
#include "Game/Levels/Menu/MenuMarkers.h"
#include "Game/Levels/Menu/WorldLevelList.h"
#include "Game/Levels/Menu/WorldListView.h"
#include "Game/Levels/Views/GoalTexts.h"
#include "Game/Levels/Views/LevelLabels.h"
#include "Game/Levels/Views/StateBoundComponents.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/UI/Lists/ListScroller.h"
#include "Game/UI/Lists/PagedContainer.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/Run/StuntLedger.h"

namespace Game
{
void RegisterGameMenuClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The records a world or level item stands for, set by the list that makes the item.
    Mirel::ScriptRuntime::RegisterClass<WorldItemContext>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelItemContext>(image);
    // The paged container and the list scroller the lists drive.
    Mirel::ScriptRuntime::RegisterClass<PagedContainer>(image);
    Mirel::ScriptRuntime::RegisterClass<ListScroller>(image);
    // The world list, the level list source and the level queries.
    Mirel::ScriptRuntime::RegisterClass<WorldListView>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelListSource>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelQueries>(image);
    // The world and level item binders.
    Mirel::ScriptRuntime::RegisterClass<WorldPriceText>(image);
    Mirel::ScriptRuntime::RegisterClass<WorldTitleText>(image);
    Mirel::ScriptRuntime::RegisterClass<WorldStarsText>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelBestScoreText>(image);
    Mirel::ScriptRuntime::RegisterClass<AdsOfferText>(image);
    Mirel::ScriptRuntime::RegisterClass<ProfileCurrencyText>(image);
    Mirel::ScriptRuntime::RegisterClass<WorldPictureBinder>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelPictureBinder>(image);
    // The components bound to the level state and the run.
    Mirel::ScriptRuntime::RegisterClass<RunResultView>(image);
    Mirel::ScriptRuntime::RegisterClass<StateView>(image);
    Mirel::ScriptRuntime::RegisterClass<StateCanvasFader>(image);
    Mirel::ScriptRuntime::RegisterClass<SetStateAction>(image);
    Mirel::ScriptRuntime::RegisterClass<AdOnFirstEnable>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelPreviewSpawner>(image);
    Mirel::ScriptRuntime::RegisterClass<LinkPicker>(image);
    // The level page: the world's level list, the goal icons, marks and texts, and the labels.
    Mirel::ScriptRuntime::RegisterClass<WorldLevelList>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelGoalIcons>(image);
    Mirel::ScriptRuntime::RegisterClass<GoalReachedMark>(image);
    Mirel::ScriptRuntime::RegisterClass<GoalText>(image);
    Mirel::ScriptRuntime::RegisterClass<BackFlipGoalText>(image);
    Mirel::ScriptRuntime::RegisterClass<FrontFlipGoalText>(image);
    Mirel::ScriptRuntime::RegisterClass<ScoreGoalText>(image);
    Mirel::ScriptRuntime::RegisterClass<StarGoalText>(image);
    Mirel::ScriptRuntime::RegisterClass<GoalsText>(image);
    Mirel::ScriptRuntime::RegisterClass<BudgetText>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelNumberText>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelTitleText>(image);
    Mirel::ScriptRuntime::RegisterClass<ThemeLabelView>(image);
    Mirel::ScriptRuntime::RegisterClass<MenuSceneShortcutView>(image);
    // The menus' markers and the three binders over the generic value bases.
    Mirel::ScriptRuntime::RegisterClass<WorldItemMarker>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelPageMarker>(image);
    Mirel::ScriptRuntime::RegisterClass<MenuSettingsAsset>(image);
    Mirel::ScriptRuntime::RegisterClass<SelectedWorldValue>(image);
    Mirel::ScriptRuntime::RegisterClass<SelectedLevelValue>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelContextValue>(image);
}
} // namespace Game
