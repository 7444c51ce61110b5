#pragma once

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/Parts/BridgeJoint.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Math/Vector2.h"

// Which built joint lies under a screen position, for the joint editor: the nearest built joint to
// the pointer's point on the building plane, when it lies within the building input's edit pick
// radius. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class JointPicker : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(JointPicker, Tarnwell::InjectableBehaviour, "Game", "JointPicker")
    JointPicker() {}

    MIREL_FIELD(Ref<BuildingController>, buildingController);
    MIREL_FIELD(Ref<BuildingInput>, buildingTool);

    // False when the ray misses the plane, without built joints, or when the nearest is out of the
    // edit pick radius.
    bool FindJointUnder(MirelEngine::Vector2 screenPosition, Ref<BridgeJoint>& joint);
    // FindJointUnder, and the joint is neither a preview nor fixed.
    bool TryGetMovableJoint(MirelEngine::Vector2 screenPosition, Ref<BridgeJoint>& joint);
    MIREL_METHOD(FindJointUnder)
    MIREL_METHOD(TryGetMovableJoint)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
