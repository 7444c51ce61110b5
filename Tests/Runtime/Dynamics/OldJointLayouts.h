#pragma once

// Joints as older data stores them: a configurable joint at version 1, whose limits carry their own
// springs ("SoftJointLimit_Mirel4") and whose drives are version-1 drives, and a hinge whose limits
// keep a bounce per end ("minBounce", "maxBounce"). Their trees and bytes feed the converting read
// in the tests and the fuzz target.
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Dynamics/Joints/JointSettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

struct OldJointDrive
{
    static const char* GetTypeString() { return "JointDrive"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = 5.0f;
};

struct OldJointLimits
{
    static const char* GetTypeString() { return "JointLimits"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    float min = -10.0f;
    float max = 20.0f;
    float minBounce = 0.3f;
    float maxBounce = 0.7f;
};

// The fields every old joint stores first and last.
struct OldJointRuns
{
    PPtr<Object> connectedBody;
    Vector3f anchor{0.0f, 0.5f, 0.0f};
    Vector3f axis{0.0f, 0.0f, 1.0f};
    bool autoConfigure = false;
    Vector3f connectedAnchor{1.0f, 2.0f, 3.0f};
    float breakForce = 100.0f;
    float breakTorque = 200.0f;
    bool enableCollision = true;
    bool enablePreprocessing = false;
};

class OldConfigurableJoint : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(OldConfigurableJoint, Component, 153)

public:
    explicit OldConfigurableJoint(MemoryLabel label) : Component(label)
    {
        lowAngularXLimit.spring = 10.0f;
        highAngularXLimit.spring = 20.0f;
        lowAngularXLimit.damper = 4.0f;
        highAngularXLimit.damper = 2.0f;
        linearLimit.limit = 0.5f;
        linearLimit.spring = 7.0f;
        angularYLimit.limit = 30.0f;
        angularZLimit.spring = 3.0f;
        yDrive.positionSpring = 1000.0f;
    }
    OldJointRuns runs;
    Vector3f secondaryAxis{0.0f, 1.0f, 0.0f};
    int32_t motions[6] = {1, 1, 1, 2, 2, 2};
    LegacySoftJointLimit linearLimit;
    LegacySoftJointLimit lowAngularXLimit;
    LegacySoftJointLimit highAngularXLimit;
    LegacySoftJointLimit angularYLimit;
    LegacySoftJointLimit angularZLimit;
    Vector3f targetPosition{0.0f, 2.0f, 0.0f};
    Vector3f targetVelocity;
    OldJointDrive xDrive, yDrive, zDrive;
    Quaternionf targetRotation;
    Vector3f targetAngularVelocity;
    int32_t rotationDriveMode = 0;
    OldJointDrive angularXDrive, angularYZDrive, slerpDrive;
    int32_t projectionMode = 0;
    float projectionDistance = 0.1f;
    float projectionAngle = 180.0f;
    bool configuredInWorldSpace = false;
    bool swapBodies = false;
};

class OldHingeJoint : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(OldHingeJoint, Component, 59)

public:
    explicit OldHingeJoint(MemoryLabel label) : Component(label) {}
    OldJointRuns runs;
    bool useSpring = false;
    JointSpring spring;
    bool useMotor = false;
    JointMotor motor;
    bool useLimits = true;
    OldJointLimits limits;
};
