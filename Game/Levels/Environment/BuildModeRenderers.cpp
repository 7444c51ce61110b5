/*
 * Switches the renderers of tagged objects on and off as the level changes state. The constructor
 * binds two callbacks, OnEnableEx hangs them on the transitions of the two tables, and a
 * transition then runs through ShowRenderers or HideRenderers into SetRenderersEnabled. The level
 * flow must be in place by OnEnableEx, or nothing is registered. No shown-or-hidden flag is kept:
 * the last listed transition decides.
 */
#include "Game/Levels/Environment/BuildModeRenderers.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Renderer.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{

// Back to building from a pause is the same return as Stop's: a drive paused left the aids hidden.
constexpr LevelState kShowFrom[] = {LevelState::StartBuilding, LevelState::BuildingOverlay, LevelState::Driving,
                                    LevelState::Result, LevelState::Paused};
// Pairs of the state left and the state entered. Unlike the show table, the target varies, since
// the building overlay hides the aids as a drive does.
constexpr LevelState kHideTransitions[][2] = {
    {LevelState::Building, LevelState::BuildingOverlay}, {LevelState::StartDriving, LevelState::Driving},
    {LevelState::Building, LevelState::Driving},         {LevelState::Driving, LevelState::Driving},
    {LevelState::Paused, LevelState::Driving},           {LevelState::Result, LevelState::Driving},
};

constexpr const char* kNoRenderer = "BuildModeRenderers: an object tagged BuildOnly has no renderer: ";
} // namespace

BuildModeRenderers::BuildModeRenderers() : InjectableBehaviour()
{
    Ref<BuildModeRenderers> self(this);
    showCallback = StateTransitionCallback::Bind<&BuildModeRenderers::ShowRenderers>(self);
    hideCallback = StateTransitionCallback::Bind<&BuildModeRenderers::HideRenderers>(self);
}

Ref<Tarnwell::DependencySet> BuildModeRenderers::DeclareDependencies()
{
    return Inject<LevelStateMachine>(Ref<BuildModeRenderers>(this), levelFlow);
}

void BuildModeRenderers::OnEnableEx()
{
    if (!IsAlive(levelFlow.Get()))
        return;
    for (LevelState from : kShowFrom)
        levelFlow->AddTransitionListener(
            Mirel::ScriptRuntime::New<StateTransitionListener>(from, LevelState::Building, showCallback));
    // The higher priority number goes to the hiding listeners alone; the showing ones above keep
    // the default.
    for (const auto& transition : kHideTransitions)
        levelFlow->AddTransitionListener(Mirel::ScriptRuntime::New<StateTransitionListener>(
            transition[0], transition[1], hideCallback, kHidePriority));
}

void BuildModeRenderers::OnDisableEx()
{
    if (!IsAlive(levelFlow.Get()))
        return;
    // Removal goes by callback, so the listener objects made in OnEnableEx need not be kept, but
    // the callbacks must be the same ones.
    levelFlow->RemoveTransitionListener(showCallback);
    levelFlow->RemoveTransitionListener(hideCallback);
}

void BuildModeRenderers::SetRenderersEnabled(bool enabled)
{
    // Searched anew on every call, so there is no list to keep in step when tagged objects come or
    // go.
    Ref<System::TypeArrayOf<ME::GameObject>> tagged =
        ME::GameObject::FindGameObjectsWithTag(System::String::New(kBuildOnlyTag));
    for (int32_t i = 0; i < tagged->GetLength(); ++i)
    {
        Ref<ME::GameObject> object = (*tagged)[i];
        Ref<ME::Renderer> renderer = object->GetComponent<ME::Renderer>();
        if (!IsAlive(renderer.Get()))
        {
            ME::Debug::DebugLogErrorMessage(Ref<System::Object>(
                System::String::Concat(System::String::New(kNoRenderer), object->get_name()).GetObject()));
            continue;
        }
        // The renderer alone is switched; the object stays active and its other components keep
        // running.
        renderer->set_enabled(enabled);
    }
}

} // namespace Game
