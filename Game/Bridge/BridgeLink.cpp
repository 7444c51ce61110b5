/*
 * Creates a link's two end slots and undoes its ties to joints and controller.
 */
#include "Game/Bridge/BridgeLink.h"

#include "Game/Bridge/BuildingController.h"

namespace Game
{
namespace ME = MirelEngine;

BridgeLink::BridgeLink() : BridgeElement()
{
    ends = JointArray::New(2);
}

int32_t BridgeLink::IndexOfEnd(Ref<BridgeJoint> joint)
{
    // Detached slots are null, so a null joint would otherwise match one and pass for an end.
    if (joint.IsNull())
        return -1;
    for (int32_t i = 0; i < 2; ++i)
        if ((*ends)[i].Get() == joint.Get())
            return i;
    return -1;
}

void BridgeLink::Detach()
{
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<BridgeJoint> joint = (*ends)[i];
        // The joint may despawn during this call if this was its last link.
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(joint.Get())))
            joint->RemoveConnection(Ref<BridgeLink>(this));
        (*ends)[i] = nullptr;
    }
}

void BridgeLink::Unregister()
{
    if (!controller.IsNull())
        controller->UnregisterLink(Ref<BridgeLink>(this));
    controller = nullptr;
}

} // namespace Game
