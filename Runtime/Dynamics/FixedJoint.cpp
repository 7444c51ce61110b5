/*
 * Joins two actors rigidly through the kit's fixed joint; loading, defaults and the final setup
 * lean on the shared Joint code.
 */
#include "Runtime/Dynamics/FixedJoint.h"

#include "Runtime/Dynamics/JointTransfer.h"
#include "Runtime/Dynamics/PhysicsManager.h"

namespace Mirel
{

FixedJoint::FixedJoint(MemoryLabel label) : Joint(label)
{
}

FixedJoint::~FixedJoint() = default;

template <class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    TransferFirstRun(transfer, false, false);
    TransferSecondRun(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(FixedJoint)

void FixedJoint::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
}

void FixedJoint::Create()
{
    PhysicsKit::Physics* physics = GetPhysics();
    if (physics == nullptr)
        return;
    // The kit joint is made once, with identity frames on both actors. A repeated Create keeps it
    // and just runs FinishCreate again, with 0 because the own body is actor 0.
    if (m_Joint == nullptr)
    {
        PhysicsKit::RigidActor* own = nullptr;
        PhysicsKit::RigidActor* connected = nullptr;
        GetActorsForCreate(own, connected);
        const PhysicsKit::Transform identity;
        m_Joint = PhysicsKit::CreateFixedJoint(*physics, own, identity, connected, identity);
    }
    FinishCreate(0);
}

} // namespace Mirel
