/*
 * Stores a spring joint's settings, keeps them in range and passes them to a kit distance joint.
 * Setters change only the stored fields; Create pushes them to the kit and hands over to the base
 * class to finish the joint.
 */
#include "Runtime/Dynamics/Joints/SpringJoint.h"

#include "Runtime/Dynamics/Joints/JointTransfer.h"

#include <bit>

namespace Mirel
{

namespace
{
float ClampDistance(float value)
{
    // NaN fails the comparison and becomes 0.
    if (!(value >= 0.0f))
        return 0.0f;
    return value > kJointHuge ? kJointHuge : value;
}

const float kMinTolerance = std::bit_cast<float>(0x1E3CE509u);
} // namespace

SpringJoint::SpringJoint(MemoryLabel label) : Joint(label)
{
}

SpringJoint::~SpringJoint() = default;

template <class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // The flags leave out the axis but keep the anchors.
    TransferFirstRun(transfer, false, true);
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_Damper, "m_Damper");
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_Tolerance, "m_Tolerance");
    TransferSecondRun(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(SpringJoint)

void SpringJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_Spring = ClampDistance(m_Spring);
    m_Damper = ClampDistance(m_Damper);
    m_MinDistance = ClampDistance(m_MinDistance);
    m_MaxDistance = ClampDistance(m_MaxDistance);
    // The negated test also catches NaN, which ends as the minimum tolerance.
    if (!(m_Tolerance >= kMinTolerance))
        m_Tolerance = kMinTolerance;
    else if (m_Tolerance > kJointHuge)
        m_Tolerance = kJointHuge;
}

// A newly constructed joint has zero spring, damper and tolerance; the working values come from
// here.
void SpringJoint::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.0f;
    m_Spring = 10.0f;
    m_Damper = 0.2f;
    m_Tolerance = 0.025f;
}

void SpringJoint::Create()
{
    // An existing kit joint is reused, so calling Create again just rewrites its settings.
    if (m_Joint == nullptr)
        m_Joint = MakeKitJoint(&PhysicsKit::CreateDistanceJoint);
    if (m_Joint == nullptr)
        return;
    // The cast relies on m_Joint having been made by CreateDistanceJoint above.
    PhysicsKit::DistanceJoint& distance = static_cast<PhysicsKit::DistanceJoint&>(*m_Joint);
    distance.setStiffness(m_Spring);
    distance.setDamping(m_Damper);
    distance.setTolerance(m_Tolerance);
    // Always the minimum from m_MinDistance and the maximum from m_MaxDistance: choosing the order
    // by the joint's current minimum would exchange the two whenever it is not below the maximum.
    distance.setMinDistance(m_MinDistance);
    distance.setMaxDistance(m_MaxDistance);
    // Or-ing keeps whatever other flags the joint already carries.
    distance.setDistanceJointFlags(distance.getDistanceJointFlags() | PhysicsKit::kDistanceMaxEnabled |
                                   PhysicsKit::kDistanceMinEnabled | PhysicsKit::kDistanceSpringEnabled);
    // Index 0 is the own body's actor, which MakeKitJoint passes to the factory first.
    FinishCreate(0);
}

} // namespace Mirel
