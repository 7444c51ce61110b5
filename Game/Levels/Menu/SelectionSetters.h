#pragma once

#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Progress/LevelRegistry.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/UI/Text.h"
#include "ScriptAPI/UI/Controls/Toggle.h"

// What the level screens' controls pass on: a world item's tap to the level selection, a level
// item's tap to the selection or, on the selected level, to the level's start, and a mode toggle's
// switch-on to the building input. The items read the world or level they stand for from the
// context the list wrote into them. Main thread only.

namespace Game::Online
{
class AnalyticsEventReporter;
} // namespace Game::Online

namespace Game
{
class LevelItemContext;
class LevelLoader;
class LocalizationService;
class WorldItemContext;
} // namespace Game

namespace Tarnwell
{
class KeyedValues;
} // namespace Tarnwell

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// A world item's button: a tap on a world other than the selected one selects that world with its
// first level. A world without levels, or an item without a world, changes nothing.
class SelectionFromList : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SelectionFromList, Tarnwell::CachedComponentBehaviour, "Game", "SelectionFromList")
    SelectionFromList() : CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldItemContext>, worldContext, Mirel::ScriptRuntime::kFieldPrivate);

    void Select();
    void OnClick() override { Select(); }
    MIREL_METHOD(Select)
    MIREL_METHOD(OnClick)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// A mode toggle: each time the toggle beside it is switched on, the building input takes this
// component's mode. Switching it off changes nothing.
class ModeFromToggle : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ModeFromToggle, Tarnwell::InjectableBehaviour, "Game", "ModeFromToggle")
    ModeFromToggle() : InjectableBehaviour() {}

    MIREL_FIELD(int32_t, mode) = BuildingInput::kIdle;
    MIREL_FIELD_F(Ref<MirelEngine::UI::Toggle>, cachedComponent, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuildingInput>, buildingInput, Mirel::ScriptRuntime::kFieldPrivate);

    void OnToggleChanged(bool isOn);
    MIREL_METHOD(OnToggleChanged)

    // Caches the sibling toggle and injects the building input; listens to the toggle while
    // enabled. Enabling it on an object without a toggle raises NullReferenceException.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)

private:
    Ref<MirelEngine::EventActionT<bool>> ChangeListener();
};

// A level item's button: a tap on the selected level starts it when it is playable (reported to
// analytics, loaded, and the screen switched to the loading screen, back to the level list when the
// load is refused); a tap on another level
// selects it with its world. A locked selected level, or an item without a level, does nothing.
class TapToSelectOrStart : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TapToSelectOrStart, Tarnwell::CachedComponentBehaviour, "Game",
                                    "TapToSelectOrStart")
    TapToSelectOrStart() : CachedComponentBehaviour() {}

    // The screen's keyed value that the loading screen follows, the value that shows it, and the
    // level list's, shown again when the level's load is refused.
    static constexpr const char* kScreenKey = "Screen";
    static constexpr const char* kLoadingScreen = "Loading";
    static constexpr const char* kLevelListScreen = "Levels";

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelItemContext>, levelContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelLoader>, levelLoader, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Online::AnalyticsEventReporter>, analytics, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, screenValues, Mirel::ScriptRuntime::kFieldPrivate);

    void Tap();
    void OnClick() override { Tap(); }
    MIREL_METHOD(Tap)
    MIREL_METHOD(OnClick)

    // The level's own lock and its world's: a level of a locked world, or one whose previous
    // level is not completed, is not played. The special level is always playable.
    static bool IsPlayable(const Ref<LevelRecord>& level);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// The level list's notice that the tapped level could not be loaded: once the loader counts a
// refused load more than when the notice last looked, the text of kNotLoadedKey shows on the text
// under `box` for showSeconds of unscaled time, so that the player who is back on the list after
// the loading screen learns why. A refusal while the list is hidden (under the loading screen)
// shows when the list is back. The box stays hidden otherwise.
class LevelLoadRefusedNotice : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelLoadRefusedNotice, Tarnwell::InjectableBehaviour, "Game",
                                    "LevelLoadRefusedNotice")
    LevelLoadRefusedNotice() : InjectableBehaviour() {}

    static constexpr const char* kNotLoadedKey = "LevelNotLoaded";

    MIREL_FIELD(float, showSeconds) = 5.0f;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, box);
    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, label, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelLoader>, levelLoader, Mirel::ScriptRuntime::kFieldPrivate);
    // The loader's count of refusals the notice has answered; -1 until it first looks.
    MIREL_FIELD_F(int32_t, seenRefusals, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(bool, shown, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(float, hideAt, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    // The localization and the loader.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    // A new language shows the shown notice in it.
    void OnDependenciesChanged() override;
    void Update();
    bool IsShown() const { return shown; }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(Update)
    MIREL_METHOD(IsShown)

private:
    void ShowText();
    void Hide();
};

} // namespace Game
