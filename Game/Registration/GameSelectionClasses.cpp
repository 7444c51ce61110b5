#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/Menu/SelectionProviders.h"
#include "Game/Levels/Menu/SelectionSetters.h"
#include "Game/Progress/LevelNameCatalogue.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/ItemContexts.h"

namespace Game
{
void RegisterGameSelectionClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The catalogue of level names the name label reads.
    Mirel::ScriptRuntime::RegisterClass<LevelNameRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelNameCatalogue>(image);
    // The level screens' selection values, labels and fixed texts.
    Mirel::ScriptRuntime::RegisterClass<SelectedGroupProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<SelectedLevelProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<SelectionValue3Provider>(image);
    Mirel::ScriptRuntime::RegisterClass<SelectionValue4Provider>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelNumberLabel>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelNameLabel>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelScreenTexts>(image);
    // The setters that pass the screens' taps and toggles on.
    Mirel::ScriptRuntime::RegisterClass<SelectionFromList>(image);
    Mirel::ScriptRuntime::RegisterClass<ModeFromToggle>(image);
    Mirel::ScriptRuntime::RegisterClass<TapToSelectOrStart>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelLoadRefusedNotice>(image);
}
} // namespace Game
