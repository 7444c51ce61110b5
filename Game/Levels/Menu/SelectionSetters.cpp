/*
 * Turns clicks and toggle changes on the level screens into a new selection, a building mode or a
 * level start, and tells the player when a load was refused. Each component gets its services
 * through DeclareDependencies, and its handlers test the injected references before using them.
 * SelectionFromList and TapToSelectOrStart both write to the shared LevelRegistry, while
 * ModeFromToggle writes only to the building input. TapToSelectOrStart and LevelLoadRefusedNotice
 * never call each other: the first asks the loader for a level, and the second polls the loader's
 * count of refusals each update.
 */
#include "Game/Levels/Menu/SelectionSetters.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/ItemContexts.h"
#include "ScriptAPI/Core/Time.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

// --- A world item ---

Ref<Tarnwell::DependencySet> SelectionFromList::DeclareDependencies()
{
    Set own = CachedComponentBehaviour::DeclareDependencies();
    Ref<InjectableBehaviour> self(this);
    return Combine3(own, Inject<LevelRegistry>(self, levelRegistry), Inject<WorldItemContext>(self, worldContext));
}

// A world of no levels has no first level to go with it: selecting it alone would leave the
// selection's level in another world.
void SelectionFromList::Select()
{
    if (levelRegistry.IsNull() || worldContext.IsNull())
        return;
    Ref<WorldRecord> world = worldContext->get_World();
    // Worlds are compared by object identity. Stopping on the selected world also keeps the level
    // chosen in it, which SetSelected below would put back to the first.
    if (world.IsNull() || world.Get() == levelRegistry->get_SelectedWorld().Get())
        return;
    Ref<WorldRecord::LevelList> levels = world->get_Levels();
    if (levels.IsNull() || levels->Count() == 0)
        return;
    levelRegistry->SetSelected(world, (*levels)[0]);
}

// --- A mode toggle ---

Ref<Tarnwell::DependencySet> ModeFromToggle::DeclareDependencies()
{
    // The toggle is looked up here because OnEnableEx, OnDisableEx and ChangeListener's users work
    // on the cached reference and never search for it themselves.
    cachedComponent = GetComponent<ME::UI::Toggle>();
    return Combine2(Empty(), Inject<BuildingInput>(Ref<InjectableBehaviour>(this), buildingInput));
}

// The event matches listeners by target and method, so a new delegate removes the one added.
Ref<ME::EventActionT<bool>> ModeFromToggle::ChangeListener()
{
    return ME::EventActionT<bool>::Bind<&ModeFromToggle::OnToggleChanged>(Ref<ModeFromToggle>(this));
}

void ModeFromToggle::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    if (cachedComponent.IsNull())
        SR::ThrowNullReference();
    cachedComponent->onValueChanged->AddRuntimeListener(ChangeListener());
}

void ModeFromToggle::OnDisableEx()
{
    // The toggle can be missing or already destroyed when this component is disabled, and then
    // there is no listener left to remove.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(cachedComponent.Get())))
        cachedComponent->onValueChanged->RemoveRuntimeListener(ChangeListener());
    InjectableBehaviour::OnDisableEx();
}

void ModeFromToggle::OnToggleChanged(bool isOn)
{
    // When one toggle goes off as another goes on, only the one going on sets a mode, so the order
    // of the two events does not matter.
    if (!isOn || buildingInput.IsNull())
        return;
    buildingInput->SetMode(mode);
}

// --- A level item ---

Ref<Tarnwell::DependencySet> TapToSelectOrStart::DeclareDependencies()
{
    Set own = CachedComponentBehaviour::DeclareDependencies();
    Ref<InjectableBehaviour> self(this);
    return Combine6(own, Inject<LevelRegistry>(self, levelRegistry), Inject<LevelItemContext>(self, levelContext),
                    Inject<LevelLoader>(self, levelLoader), Inject<Online::AnalyticsEventReporter>(self, analytics),
                    Inject<Tarnwell::KeyedValues>(self, screenValues));
}

bool TapToSelectOrStart::IsPlayable(const Ref<LevelRecord>& level)
{
    // The special level belongs to no world and follows no level: nothing locks it.
    return level->get_World().IsNull() || level->get_IsUnlocked();
}

void TapToSelectOrStart::Tap()
{
    if (levelRegistry.IsNull() || levelContext.IsNull())
        return;
    Ref<LevelRecord> level = levelContext->get_Level();
    if (level.IsNull())
        return;
    // The first tap selects and the second starts. With level 3 selected, a tap on level 5 selects
    // 5 and returns; the next tap on 5 passes this test and goes on to the lock check. A locked
    // level can therefore be selected, but not started.
    if (level.Get() != levelRegistry->get_SelectedLevel().Get())
    {
        levelRegistry->SetSelected(level->get_World(), level);
        return;
    }
    if (!IsPlayable(level))
        return;
    // Reported before the load is attempted, so a choice whose load is then refused is still
    // counted.
    if (!analytics.IsNull())
        analytics->ReportLevelChoice(level);
    if (!levelLoader.IsNull())
    {
        // A level the engine refuses to load leaves the player on this list.
        if (!screenValues.IsNull())
            levelLoader->SetRefusalScreen(screenValues, Ref<System::String>(System::String::New(kScreenKey)),
                                          Ref<System::String>(System::String::New(kLevelListScreen)));
        levelLoader->LoadLevel(level);
    }
    if (!screenValues.IsNull())
        screenValues->SetValue(Ref<System::String>(System::String::New(kScreenKey)),
                               Ref<System::String>(System::String::New(kLoadingScreen)));
}

// --- The level list's notice of a refused load ---

Ref<Tarnwell::DependencySet> LevelLoadRefusedNotice::DeclareDependencies()
{
    // The search includes inactive children, because the box is normally hidden when this runs.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(box.Get())))
        label = box->GetComponentInChildren<ME::UI::Text>(true);
    Hide();
    Ref<InjectableBehaviour> self(this);
    return Combine3(Empty(), Inject<LocalizationService>(self, localization), Inject<LevelLoader>(self, levelLoader));
}

void LevelLoadRefusedNotice::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // ShowText also opens the box, so calling it without this test would bring up the notice at
    // any dependency change.
    if (shown)
        ShowText();
}

void LevelLoadRefusedNotice::Update()
{
    if (levelLoader.IsNull())
        return;
    const int32_t refusals = levelLoader->get_RefusedLoads();
    // The refusals before the list first came up are not this list's to tell.
    if (seenRefusals < 0)
        seenRefusals = refusals;
    // If the first look finds 2 refusals, 2 is stored and nothing shows; a later count of 3 shows
    // the notice once, and the next update sees 3 against 3. A jump from 2 to 4 between two looks
    // gives one notice, not two.
    if (refusals > seenRefusals)
    {
        seenRefusals = refusals;
        shown = true;
        // Timed from the moment the refusal is noticed, not from when it happened. With
        // showSeconds at 5, one noticed at 100 hides at 105, and another noticed at 103 moves that
        // to 108.
        hideAt = ME::Time::get_unscaledTime() + showSeconds;
        ShowText();
    }
    else if (shown && ME::Time::get_unscaledTime() >= hideAt)
        Hide();
}

void LevelLoadRefusedNotice::ShowText()
{
    // Without a localization or a label the text is left as it was, but the box still opens.
    if (!localization.IsNull() && ME::EngineObjectIsAlive(Ref<ME::Object>(label.Get())))
        label->set_text(Tarnwell::StringHelpers::Unescape(localization->GetText(System::String::New(kNotLoadedKey))));
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(box.Get())))
        box->SetActive(true);
}

void LevelLoadRefusedNotice::Hide()
{
    // Cleared even when the box is gone, so that Update stops comparing times and a dependency
    // change does not reopen the notice.
    shown = false;
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(box.Get())))
        box->SetActive(false);
}

} // namespace Game
