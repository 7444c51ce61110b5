#pragma once

#include "Game/Persistence/BridgeTypes.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Bridge/Input/MaterialSelection.h"

#include <cstdint>

// The start of a level scene, one in each: once its collaborators are ready it makes the level
// whose scene is the active one the registry's current level (the special level when none is),
// selects that level's first part material in the building input, notes in the level's options
// that it starts driving when it does, and sets the scene's start mode. While enabled it keeps
// the screen awake (40 s without touches), and on enabling combines the scene's lightmapped static
// objects when the start-up asks for static batching. Main thread.

namespace Game
{
class LevelRegistry;
} // namespace Game

namespace Game::Levels
{
class GameStartup;
} // namespace Game::Levels

namespace Tarnwell
{
class KeyedValues;
} // namespace Tarnwell

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelSceneStart : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelSceneStart, Tarnwell::InjectableBehaviour, "Game", "LevelSceneStart")
    LevelSceneStart() : InjectableBehaviour() {}

    // The start modes of a level that starts the other way, and of every other level.
    static constexpr int32_t kAlternateStartMode = 5;
    static constexpr int32_t kDefaultStartMode = 2;
    // The screen's idle time-out while a level scene runs, in seconds.
    static constexpr float kIdleTimeout = 40.0f;
    // The option a level that starts driving sets. A key of its own: the level's "Screen" value
    // picks the panel of its pause and result screens (their main panel at "Building"), and a
    // value no panel answers to would leave a pause with no control on screen.
    static constexpr const char* kStartKey = "LevelStart";
    static constexpr const char* kDrivingStart = "Driving";
    // The debug label of the special level, red at x 10, y 0, 200 by 50 once a GUI pass draws it.
    static constexpr const char* kSpecialLevelLabel = "Special level";

    MIREL_FIELD(int32_t, startMode) = kAlternateStartMode;
    MIREL_FIELD_F(Ref<Levels::GameStartup>, startup, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IMaterialSelection>, buildingInput, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, options, Mirel::ScriptRuntime::kFieldPrivate);

    // Two steps: the four collaborators, then the set-up.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)

    // The active scene's level selected, its first material, its start option and mode.
    void SetUpLevel();
    MIREL_METHOD(SetUpLevel)

    int32_t get_StartMode() const { return startMode; }
    MIREL_METHOD(get_StartMode)

    // The current level's first offered material: Basic, else Reinforced, else Cable, else None.
    PartMaterial InitialMaterial();
    MIREL_METHOD(InitialMaterial)
    // Whether a live trigger zone of kind 1 is in the scene.
    static bool AnyTriggerActive();
    MIREL_METHOD(AnyTriggerActive)

    // The debug label's text while a debug option is on and the current level is the special one;
    // else null. The script API draws no immediate-mode GUI yet: nothing shows it.
    Ref<System::String> GetDebugLabelText();
    MIREL_METHOD(GetDebugLabelText)

    // A hook for derived starts; this one answers false.
    virtual bool IsCustomStart() { return false; }
    MIREL_METHOD(IsCustomStart)
};

} // namespace Game
