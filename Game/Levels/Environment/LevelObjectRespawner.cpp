/*
 * Keeps the placed objects of a level as inactive templates and puts fresh copies of them into the
 * scene at chosen state transitions. A RespawnableObject finds or makes the respawner while
 * declaring its dependencies, then registers itself when enabled. From there the level flow drives
 * the work: a transition calls OnTransition, which filters by the state being left, or calls
 * Respawn directly. Respawn empties the list of copies and refills it from the list of templates,
 * which it leaves unchanged.
 */
#include "Game/Levels/Environment/LevelObjectRespawner.h"

#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Renderer.h"

#include <algorithm>

namespace Game
{
namespace ME = MirelEngine;

namespace
{

// The transitions that start a drive or go back to building; the handler itself decides by the
// state being left.
constexpr LevelState kRespawnTransitions[][2] = {
    {LevelState::StartBuilding, LevelState::Building}, {LevelState::BuildingOverlay, LevelState::Building},
    {LevelState::Driving, LevelState::Building},       {LevelState::Driving, LevelState::Driving},
    {LevelState::StartDriving, LevelState::Driving},   {LevelState::Building, LevelState::Driving},
    {LevelState::Building, LevelState::BuildingOverlay}, {LevelState::Paused, LevelState::Driving},
    {LevelState::Result, LevelState::Driving},         {LevelState::Result, LevelState::Building},
};

// Renderers are matched by their index in the hierarchy: a copy has the template's hierarchy.
void CopyLightmapping(const Ref<ME::GameObject>& from, const Ref<ME::GameObject>& to)
{
    // The flag includes inactive objects. It is needed on both sides: the template is kept
    // inactive, and the copy is not yet activated when this runs.
    Ref<System::TypeArrayOf<ME::Renderer>> source = from->GetComponentsInChildren<ME::Renderer>(true);
    Ref<System::TypeArrayOf<ME::Renderer>> target = to->GetComponentsInChildren<ME::Renderer>(true);
    // The shorter list sets the count, so hierarchies that differ cannot lead to an index past the
    // end of either.
    const int32_t count = std::min(source->GetLength(), target->GetLength());
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<ME::Renderer> original = (*source)[i];
        Ref<ME::Renderer> copy = (*target)[i];
        copy->set_lightmapIndex(original->get_lightmapIndex());
        copy->set_lightmapScaleOffset(original->get_lightmapScaleOffset());
    }
}
} // namespace

LevelObjectRespawner::LevelObjectRespawner() : InjectableBehaviour()
{
    // Both lists exist from construction on, so Register works even before this component is
    // enabled.
    templates = Mirel::ScriptRuntime::New<ObjectList>();
    copies = Mirel::ScriptRuntime::New<ObjectList>();
    respawnCallback =
        StateTransitionCallback::Bind<&LevelObjectRespawner::OnTransition>(Ref<LevelObjectRespawner>(this));
    returnCallback = StateTransitionCallback::Bind<&LevelObjectRespawner::Respawn>(Ref<LevelObjectRespawner>(this));
}

Ref<Tarnwell::DependencySet> LevelObjectRespawner::DeclareDependencies()
{
    return Inject<LevelStateMachine>(Ref<LevelObjectRespawner>(this), levelFlow);
}

void LevelObjectRespawner::OnEnableEx()
{
    if (!IsAlive(levelFlow.Get()))
        return;
    for (const auto& transition : kRespawnTransitions)
        levelFlow->AddTransitionListener(
            Mirel::ScriptRuntime::New<StateTransitionListener>(transition[0], transition[1], respawnCallback));
    // A pause left for building goes straight to Respawn. Through OnTransition it would do
    // nothing, because Paused is not among the states that handler accepts.
    levelFlow->AddTransitionListener(Mirel::ScriptRuntime::New<StateTransitionListener>(
        LevelState::Paused, LevelState::Building, returnCallback));
}

void LevelObjectRespawner::OnDisableEx()
{
    if (!IsAlive(levelFlow.Get()))
        return;
    levelFlow->RemoveTransitionListener(respawnCallback);
    levelFlow->RemoveTransitionListener(returnCallback);
}

void LevelObjectRespawner::Register(Ref<ME::GameObject> object)
{
    // This runs inside the object's own OnEnableEx, so the object is switched off again while it
    // is being enabled. There is no check for duplicates: a template enabled a second time would
    // be listed twice and copied twice, so templates must stay inactive.
    object->SetActive(false);
    templates->Add(object);
}

void LevelObjectRespawner::OnTransition()
{
    // Relies on the handler running while GetState still gives the old state. For Building to
    // Driving it reads Building and respawns; for Paused to Driving it reads Paused and leaves the
    // copies where the pause found them.
    const int32_t leaving = levelFlow->GetState();
    if (leaving == int32_t(LevelState::Building) || leaving == int32_t(LevelState::Driving))
        Respawn();
}

void LevelObjectRespawner::Respawn()
{
    // A copy may have been destroyed during the drive, hence the check. The rest go at once rather
    // than at the end of the frame, so that old and new copies do not stand in the same place
    // together.
    for (int32_t i = 0; i < copies->Count(); ++i)
        if (Ref<ME::GameObject> copy = (*copies)[i]; IsAlive(copy.Get()))
            ME::Object::DestroyImmediate(Ref<ME::Object>(copy.Get()), false);
    copies->Clear();
    Ref<ME::Transform> parent = get_transform();
    for (int32_t i = 0; i < templates->Count(); ++i)
    {
        Ref<ME::GameObject> original = (*templates)[i];
        // A template destroyed with its scene part leaves nothing to copy.
        if (!IsAlive(original.Get()))
            continue;
        // The pose is read from the template, which stays where the level placed it, and not from
        // the old copy, which the drive may have moved.
        Ref<ME::Transform> pose = original->get_transform();
        Ref<ME::GameObject> copy = Mirel::ScriptRuntime::RefCast<ME::GameObject>(
            ME::Object::ObjectInstantiateAt(Ref<ME::Object>(original.Get()), pose->get_position(), pose->get_rotation()));
        // The flag keeps the world pose, so the respawner's own position, rotation or scale does
        // not shift the copy.
        copy->get_transform()->SetParent(parent, true);
        // Gone before the copy wakes, so the copy does not register itself as a template.
        if (Ref<RespawnableObject> marker = copy->GetComponent<RespawnableObject>(); IsAlive(marker.Get()))
            ME::Object::DestroyImmediate(Ref<ME::Object>(marker.Get()), false);
        CopyLightmapping(original, copy);
        // Activated last: the copy comes out of an inactive template and so is inactive itself,
        // which leaves time to set its parent, drop the marker and copy the light-mapping before
        // its components wake.
        copy->SetActive(true);
        copies->Add(copy);
    }
}

Ref<Tarnwell::DependencySet> RespawnableObject::DeclareDependencies()
{
    Ref<RespawnableObject> self(this);
    // Three tries in order: the service lookup, then a search of the whole scene, then a new
    // object. The scene search is also what lets later placed objects share a respawner that the
    // first one made.
    respawner = FindService<LevelObjectRespawner>(Ref<ME::Component>(self.Get()), nullptr, false);
    if (respawner.IsNull())
        respawner = ME::Object::FindObjectOfType<LevelObjectRespawner>();
    if (respawner.IsNull())
    {
        Ref<ME::GameObject> made = Mirel::ScriptRuntime::New<ME::GameObject>(
            Ref<System::String>(System::String::New(LevelObjectRespawner::kCreatedObjectName)));
        // Beside the placed object, so that it finds the level flow the placed objects find.
        made->get_transform()->SetParent(get_transform()->get_parent(), false);
        // Added after the parent is set, because the new component looks for its level flow from
        // its place in the hierarchy.
        respawner = made->AddComponent<LevelObjectRespawner>();
        made->AddComponent<RespawnRoot>();
    }
    return WaitElementFor(Ref<InjectableBehaviour>(self.Get()), Ref<System::Object>(respawner.GetObject()));
}

void RespawnableObject::OnEnableEx()
{
    // Must stay the last step here, since Register deactivates this very object.
    if (IsAlive(respawner.Get()))
        respawner->Register(get_gameObject());
}

} // namespace Game
