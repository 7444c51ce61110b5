#include "Tests/Runtime/Dynamics/OldJointLayouts.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Math/MathTransfers.h"

template <class TransferFunction>
void OldJointDrive::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(positionSpring, "positionSpring");
    transfer.Transfer(positionDamper, "positionDamper");
    transfer.Transfer(maximumForce, "maximumForce");
}

template <class TransferFunction>
void OldJointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min");
    transfer.Transfer(max, "max");
    transfer.Transfer(minBounce, "minBounce");
    transfer.Transfer(maxBounce, "maxBounce");
}

namespace
{
template <class TransferFunction>
void FirstRun(OldJointRuns& runs, TransferFunction& transfer)
{
    transfer.Transfer(runs.connectedBody, "m_ConnectedBody");
    StoredVector3f<> anchor{&runs.anchor};
    transfer.Transfer(anchor, "m_Anchor");
    StoredVector3f<> axis{&runs.axis};
    transfer.Transfer(axis, "m_Axis");
    transfer.Transfer(runs.autoConfigure, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    StoredVector3f<> connectedAnchor{&runs.connectedAnchor};
    transfer.Transfer(connectedAnchor, "m_ConnectedAnchor");
}

template <class TransferFunction>
void SecondRun(OldJointRuns& runs, TransferFunction& transfer)
{
    transfer.Transfer(runs.breakForce, "m_BreakForce");
    transfer.Transfer(runs.breakTorque, "m_BreakTorque");
    transfer.Transfer(runs.enableCollision, "m_EnableCollision");
    transfer.Transfer(runs.enablePreprocessing, "m_EnablePreprocessing");
}
} // namespace

template <class TransferFunction>
void OldConfigurableJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    FirstRun(runs, transfer);
    StoredVector3f<> secondary{&secondaryAxis};
    transfer.Transfer(secondary, "m_SecondaryAxis");
    const char* motionNames[6] = {"m_XMotion", "m_YMotion", "m_ZMotion", "m_AngularXMotion", "m_AngularYMotion", "m_AngularZMotion"};
    for (int i = 0; i < 6; ++i)
        transfer.Transfer(motions[i], motionNames[i]);
    transfer.Transfer(linearLimit, "m_LinearLimit");
    transfer.Transfer(lowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(highAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(angularYLimit, "m_AngularYLimit");
    transfer.Transfer(angularZLimit, "m_AngularZLimit");
    StoredVector3f<> position{&targetPosition};
    transfer.Transfer(position, "m_TargetPosition");
    StoredVector3f<> velocity{&targetVelocity};
    transfer.Transfer(velocity, "m_TargetVelocity");
    transfer.Transfer(xDrive, "m_XDrive");
    transfer.Transfer(yDrive, "m_YDrive");
    transfer.Transfer(zDrive, "m_ZDrive");
    StoredQuaternionf<> rotation{&targetRotation};
    transfer.Transfer(rotation, "m_TargetRotation");
    StoredVector3f<> angularVelocity{&targetAngularVelocity};
    transfer.Transfer(angularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(rotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(angularXDrive, "m_AngularXDrive");
    transfer.Transfer(angularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(slerpDrive, "m_SlerpDrive");
    transfer.Transfer(projectionMode, "m_ProjectionMode");
    transfer.Transfer(projectionDistance, "m_ProjectionDistance");
    transfer.Transfer(projectionAngle, "m_ProjectionAngle");
    transfer.Transfer(configuredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(swapBodies, "m_SwapBodies");
    transfer.Align();
    SecondRun(runs, transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldConfigurableJoint)

template <class TransferFunction>
void OldHingeJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    FirstRun(runs, transfer);
    transfer.Transfer(useSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(spring, "m_Spring");
    transfer.Transfer(useMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(motor, "m_Motor");
    transfer.Transfer(useLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(limits, "m_Limits");
    SecondRun(runs, transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldHingeJoint)
