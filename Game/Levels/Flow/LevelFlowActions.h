#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Vehicles/Controls/DriveInputService.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// The level flow's actions between the level scene, the menu and the input: the continue button
// that goes on from a finished level to the next one through the menu (the next selection waits in
// the pending selection across the scene change, and the menu's applier selects it), the holder of
// the driving input's fourth button, and the switch that is on exactly while none of its option
// conditions holds. Main thread only.

namespace Game::Persistence
{
class BridgeAutoSaver;
} // namespace Game::Persistence

namespace Game
{
class LevelLoader;
class LevelStateMachine;
class LoadingScreenModel;
class SharedFlag;
} // namespace Game

namespace Tarnwell
{
class KeyedValues;
} // namespace Tarnwell

namespace Game
{

// The selection that the continue action leaves for the menu scene: a world and one of its levels,
// or none. It holds one only between the continue in a level scene and the applier's start in the
// menu scene.
class PendingLevelSelection : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PendingLevelSelection, Tarnwell::InjectableBehaviour, "Game",
                                    "PendingLevelSelection")
    PendingLevelSelection() : InjectableBehaviour() {}

    // What a refused selection's error line starts with.
    static constexpr const char* kSelectContext = "PendingLevelSelection.TrySelect";

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldRecord>, world, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRecord>, level, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<WorldRecord> get_World() { return world; }
    void set_World(Ref<WorldRecord> value) { world = value; }
    Ref<LevelRecord> get_Level() { return level; }
    void set_Level(Ref<LevelRecord> value) { level = value; }
    MIREL_METHOD(get_World)
    MIREL_METHOD(set_World)
    MIREL_METHOD(get_Level)
    MIREL_METHOD(set_Level)

    // Stores the pair when the level belongs to the world; otherwise the registry logs the refusal
    // and the pending pair stays as it was.
    bool TrySelect(Ref<WorldRecord> newWorld, Ref<LevelRecord> newLevel);
    void Clear();
    MIREL_METHOD(TrySelect)
    MIREL_METHOD(Clear)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// The menu scene's side: once its dependencies are there, a pending level is selected in the
// registry and the pending selection is cleared.
class PendingSelectionApplier : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PendingSelectionApplier, Tarnwell::InjectableBehaviour, "Game",
                                    "PendingSelectionApplier")
    PendingSelectionApplier() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<PendingLevelSelection>, pendingSelection, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // The declaration routine: the two dependencies, then the selection.
    static Ref<System::Collections::IEnumerator> Apply(Ref<PendingSelectionApplier> self);
};

// The continue button of a finished level: stores the bridge, leaves the next level (or the next
// world's first level, with the loading screen's next-world mode) as the pending selection, asks
// for the between-levels advertisement and returns to the menu. After the last level of the last
// world nothing is selected; the rest still happens.
class ContinueToNextLevel : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ContinueToNextLevel, Tarnwell::CachedComponentBehaviour, "Game",
                                    "ContinueToNextLevel")
    ContinueToNextLevel() : CachedComponentBehaviour() {}

    // The advertisement shown between levels.
    static constexpr int32_t kAdType = 3;

    MIREL_FIELD_F(Ref<Persistence::BridgeAutoSaver>, bridgeAutoSaver, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelLoader>, levelLoader, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<PendingLevelSelection>, pendingSelection, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LoadingScreenModel>, loadingScreen, Mirel::ScriptRuntime::kFieldPrivate);

    void Continue();
    void OnClick() override { Continue(); }
    MIREL_METHOD(Continue)
    MIREL_METHOD(OnClick)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// The on-screen holder of the driving input's fourth button (horizontal negative): the button's
// pointer-down and pointer-up press and release it, and it is let go whenever the level reports a
// state other than driving, so that a finger still down as the level pauses holds nothing.
class DriveButtonHold : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DriveButtonHold, Tarnwell::InjectableBehaviour, "Game", "DriveButtonHold")
    DriveButtonHold() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<DriveInputService>, driveInput, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelStateMachine>, levelStateMachine, Mirel::ScriptRuntime::kFieldPrivate);

    // A press before the service is injected has no button to reach: NullReferenceException.
    void Press() { driveInput->get_HorizontalNegative()->pressed = true; }
    void Release() { driveInput->get_HorizontalNegative()->pressed = false; }
    MIREL_METHOD(Press)
    MIREL_METHOD(Release)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// One condition of an option switch: the option under the key holds the value.
class OptionCondition final : public System::Object
{
    MIREL_CLASS(OptionCondition, System::Object, "Game", "OptionCondition")
    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, value);
};

// Keeps its target flag on exactly while none of its conditions holds on the keyed option values
// (an empty list: always on). The flag is set only when it is to change, so its listeners hear
// only changes from this switch.
class OptionConditionSwitch : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(OptionConditionSwitch, Tarnwell::InjectableBehaviour, "Game",
                                    "OptionConditionSwitch")
    OptionConditionSwitch();

    using ConditionList = System::Collections::Generic::List<Ref<OptionCondition>>;

    MIREL_FIELD(Ref<ConditionList>, conditions);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, options, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SharedFlag>, target, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
