/*
 * Welds two bodies through a kit joint that the first Create makes and later ones reuse, with
 * FinishCreate re-sending the settings and replacing actors that differ.
 */
#include "Runtime/Dynamics/Joints/FixedJoint.h"

#include "Runtime/Dynamics/Joints/JointTransfer.h"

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
    // Replaces the top-of-bounds anchor the base reset has just set.
    m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
}

void FixedJoint::Create()
{
    if (m_Joint == nullptr)
        m_Joint = MakeKitJoint(&PhysicsKit::CreateFixedJoint);
    FinishCreate(0);
}

} // namespace Mirel
