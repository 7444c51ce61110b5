#include "Platform/PhysicsKit/KitInternal.h"

namespace PhysicsKit::detail
{
struct JointCore
{
};

void DetachJoints(ActorCore&)
{
}
void JointSyncWorld(JointCore&)
{
}
void JointLeaveWorld(JointCore&)
{
}
void CollectBrokenJoints(SceneImpl&)
{
}
void PrepareJoints(SceneImpl&, float)
{
}
} // namespace PhysicsKit::detail
