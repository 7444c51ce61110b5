#pragma once

#include "Game/Bridge/BridgeJoint.h"
#include "Game/Bridge/BridgeTypes.h"

// A straight part of the bridge between two joints: a beam, a deck piece or a cable. Its ends are
// the two joints it is connected to; it is listed with the building controller while it exists.
// Main thread only.
namespace Game
{

class BridgeLink : public BridgeElement
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeLink, BridgeElement, "Game", "BridgeLink")
    BridgeLink();

    using JointArray = System::TypeArrayOf<BridgeJoint>;

    MIREL_FIELD(int32_t, linkId) = 0;
    MIREL_FIELD(bool, isBroken) = false;
    MIREL_FIELD(bool, isActive) = false;
    MIREL_FIELD(PartMaterial, material) = PartMaterial::Basic;
    MIREL_FIELD(Ref<JointArray>, ends);
    MIREL_FIELD(float, restLength) = 0.0f;
    MIREL_FIELD(float, mass) = 0.0f;

    // End 0 or 1; another index raises IndexOutOfRangeException.
    Ref<BridgeJoint> GetEnd(int32_t index) { return (*ends)[index]; }
    // 0, 1, or -1 for a joint that is neither end.
    int32_t IndexOfEnd(Ref<BridgeJoint> joint);
    // For end 0 then end 1: a living joint drops its connection to this link, and the slot is
    // cleared.
    void Detach();
    // Tells the controller that the link is gone, then forgets it.
    void Unregister();
    MIREL_METHOD(GetEnd)
    MIREL_METHOD(IndexOfEnd)
    MIREL_METHOD(Detach)
    MIREL_METHOD(Unregister)

    void OnDestroyEx() override { Unregister(); }
    MIREL_METHOD(OnDestroyEx)
};

} // namespace Game
