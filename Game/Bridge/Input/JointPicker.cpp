/*
 * Turns a screen position into a joint in three steps, each of which can end the search: a ray
 * onto the building plane, the joint nearest to the hit, and a radius test between the two.
 */
#include "Game/Bridge/Input/JointPicker.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Input/BuildingInput.h"

namespace Game
{

bool JointPicker::FindJointUnder(MirelEngine::Vector2 screenPosition, Ref<BridgeJoint>& joint)
{
    MirelEngine::Vector2 raw{0.0f, 0.0f};
    if (!buildingTool->RaycastBuildPlane(screenPosition.x, screenPosition.y, raw))
        return false;
    MirelEngine::Vector2 nearest{0.0f, 0.0f};
    if (!buildingController->FindNearestJoint(raw.x, raw.y, nearest))
        return false;
    if (!buildingTool->IsWithinEditPickRadius(nearest, raw))
        return false;
    // True only says that a position was close enough; the looked-up joint is not tested here, so
    // callers check it for null.
    joint = buildingController->FindJointAt(nearest.x, nearest.y);
    return true;
}

bool JointPicker::TryGetMovableJoint(MirelEngine::Vector2 screenPosition, Ref<BridgeJoint>& joint)
{
    // Searching into a local leaves the caller's joint untouched when the answer is false.
    Ref<BridgeJoint> found;
    if (!FindJointUnder(screenPosition, found) || found.IsNull() || found->isPreview || found->isFixed)
        return false;
    joint = found;
    return true;
}

Ref<Tarnwell::DependencySet> JointPicker::DeclareDependencies()
{
    Ref<JointPicker> self(this);
    return Combine2(Inject<BuildingController>(self, buildingController), Inject<BuildingInput>(self, buildingTool));
}

} // namespace Game
