#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"

// Loose objects of a level (crates, barrels, rocks) that every drive should find where the level
// placed them. Each such object registers itself at start as a template and is kept inactive;
// whenever the level leaves Building or Driving towards a new drive or back to building, the
// respawner throws away the copies of the last drive and places fresh copies of the templates
// under itself. It owns the copies; the templates stay inactive for the whole scene. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelObjectRespawner : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelObjectRespawner, Tarnwell::InjectableBehaviour, "Game", "LevelObjectRespawner")
    LevelObjectRespawner();

    using ObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;

    // The name of the object made for a scene that has no respawner of its own.
    static constexpr const char* kCreatedObjectName = "LevelObjects";

    MIREL_FIELD(Ref<ObjectList>, templates);
    MIREL_FIELD(Ref<ObjectList>, copies);
    MIREL_FIELD(Ref<LevelStateMachine>, levelFlow);
    MIREL_FIELD_F(Ref<StateTransitionCallback>, respawnCallback, Mirel::ScriptRuntime::kFieldPrivate);
    // Respawn itself, for a pause left for building: that return ends the run as Stop's does,
    // while a pause left for a drive does not respawn.
    MIREL_FIELD_F(Ref<StateTransitionCallback>, returnCallback, Mirel::ScriptRuntime::kFieldPrivate);

    // The object becomes a template: deactivated and kept, in registration order.
    void Register(Ref<MirelEngine::GameObject> object);
    MIREL_METHOD(Register)
    // The transition handler: respawns when the state being left is Building or Driving.
    void OnTransition();
    MIREL_METHOD(OnTransition)
    // The copies destroyed at once, then a fresh active copy of each template, at the template's
    // world pose under this object, with the template's light-mapping.
    void Respawn();
    MIREL_METHOD(Respawn)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void OnEnableEx() override;
    void OnDisableEx() override;
};

// The second component of the respawner object made for a scene without one: it marks the object
// as the level's respawned-object root and has no behaviour of its own.
class RespawnRoot : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(RespawnRoot, MirelEngine::MonoBehaviour, "Game", "RespawnRoot")
};

// Marks a placed object as respawned with every drive. Its respawner is the scene's; a scene without
// one gets one made beside the first placed object. Main thread.
class RespawnableObject : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RespawnableObject, Tarnwell::InjectableBehaviour, "Game", "RespawnableObject")
    RespawnableObject() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<LevelObjectRespawner>, respawner);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // Registers the object with the respawner, which deactivates it.
    void OnEnableEx() override;
};

} // namespace Game
