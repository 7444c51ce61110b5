#pragma once

#include "Game/Bridge/Input/JointEditing.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Core/GameObject.h"

// What the player sees of a joint move: an effect spawned at the selected joint, and the moved
// joint's links shown invalid while the joint may not stay where it is. It listens to the joint
// editor on its own object. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class JointSelectionEffect : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(JointSelectionEffect, Tarnwell::InjectableBehaviour, "Game", "JointSelectionEffect")
    JointSelectionEffect() {}

    MIREL_FIELD_F(Ref<MirelEngine::GameObject>, effectPrefab, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"The effect object instantiated at the joint to indicate that the joint has "
                                       "been selected for movement.">);
    MIREL_FIELD(Ref<JointEditing>, jointEditing);
    MIREL_FIELD_F(Ref<JointSelectionHandler>, onSelected, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<JointSelectionHandler>, onMoved, Mirel::ScriptRuntime::kFieldPrivate);

    // The effect at the selected joint's grid position, when there is one.
    void OnJointSelected(Ref<JointMoveSelection> selection);
    // While a joint is selected, every link of the move shows invalid exactly when the joint may not
    // stay; the editor raises the last move (commit or put back) as valid, which clears it.
    void OnJointMoved(Ref<JointMoveSelection> selection);
    MIREL_METHOD(OnJointSelected)
    MIREL_METHOD(OnJointMoved)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void SetUpAfterInjection();
    MIREL_METHOD(SetUpAfterInjection)
};

} // namespace Game
