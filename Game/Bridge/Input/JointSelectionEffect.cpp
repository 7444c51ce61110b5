/*
 * Turns the joint editor's events into visuals. The set-up runs as the second step of the
 * dependency routine, finds the editor on the same object and subscribes both handlers; from then
 * on selecting spawns the effect and moving recolours the links.
 */
#include "Game/Bridge/Input/JointSelectionEffect.h"

#include "Game/Bridge/GridMath.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Collections::IEnumerator> EffectStart(Ref<JointSelectionEffect> effect)
{
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Empty());
    effect->SetUpAfterInjection();
}
} // namespace

void JointSelectionEffect::OnJointSelected(Ref<JointMoveSelection> selection)
{
    // Without a prefab, or with the joint already destroyed, the selection simply goes on without
    // an effect.
    if (!IsAlive(effectPrefab.Get()) || selection.IsNull() || !IsAlive(selection->joint.Get()))
        return;
    Tarnwell::ObjectSpawner::Spawn(effectPrefab, GridMath::GridToWorld(selection->joint->GetGridPosition()),
                                   ME::QuaternionIdentity());
}

void JointSelectionEffect::OnJointMoved(Ref<JointMoveSelection> selection)
{
    // The highlight can only clear while the editor still holds a selection: with none, the result
    // is true whatever valid says. The closing move therefore has to be raised before the
    // selection is dropped.
    const bool highlight = jointEditing->HasSelection() ? !selection->valid : true;
    Ref<JointMoveSelection::LinkList> links = selection->links;
    // A null list ends the loop before its first pass.
    for (int32_t i = 0; !links.IsNull() && i < links->Count(); ++i)
        if (IsAlive((*links)[i].Get()))
            (*links)[i]->showInvalid = highlight;
}

Ref<Tarnwell::DependencySet> JointSelectionEffect::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&EffectStart>(Ref<JointSelectionEffect>(this)).GetObject());
}

void JointSelectionEffect::SetUpAfterInjection()
{
    jointEditing = GetComponent<JointEditing>();
    if (!IsAlive(jointEditing.Get()))
        return;
    Ref<JointSelectionEffect> self(this);
    onSelected = JointSelectionHandler::Bind<&JointSelectionEffect::OnJointSelected>(self);
    onMoved = JointSelectionHandler::Bind<&JointSelectionEffect::OnJointMoved>(self);
    jointEditing->add_JointSelected(onSelected);
    jointEditing->add_JointMoved(onMoved);
}

} // namespace Game
