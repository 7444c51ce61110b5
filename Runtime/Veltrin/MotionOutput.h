#pragma once

// The root motion of one evaluation (time step, linear and angular velocity), the transforms it
// was derived from and a few feet measurements, and the operations the animation graph combines
// them with: clearing, copying, weighted adding with a finishing step, blending by a factor, and
// the conversions between velocities and a delta transform. Each record belongs to one graph node
// or one animator; nothing here allocates.

#include "Runtime/Veltrin/Human/HumanPose.h"
#include "Runtime/Veltrin/Math.h"

namespace veltrin
{
struct alignas(16) MotionOutput
{
    float deltaTime = 0.0f;
    float4 velocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 angularVelocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
    xform previousMotionX;
    xform motionX;
    xform motionStartX;
    xform motionStopX;
    xform previousRootX;
    xform previousLeftFootX;
    xform previousRightFootX;
    xform targetX;
    float gravityWeight = 0.0f;
    float horizontalMotionWeight = 0.0f;
    float leftFootSpeedT = 0.0f;
    float leftFootSpeedQ = 0.0f;
    float rightFootSpeedT = 0.0f;
    float rightFootSpeedQ = 0.0f;
};

// The initial values: no time step, zero velocities, identity transforms, zero weights and speeds.
void InitMotionOutput(MotionOutput& output);

// The selectors of the operations below: rootMotion (the evaluation wants root motion) picks the
// velocities, the gravity weight and the motion transforms; human (the evaluation has a human
// pose) with the mask's body bit picks those velocities too, and the root and target transforms;
// its foot goal bits the previous foot transforms; human alone the horizontal weight and the foot
// speeds. previousMotionX belongs to the clip code and is touched by none of them.
void ClearMotionOutput(MotionOutput& output);
// Zero rotations to be summed into; the time step and previousMotionX stay.
void ClearMotionOutputForAdd(MotionOutput& output);
void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool rootMotion, bool human,
                      const HumanPoseMask& mask);
void AddMotionOutput(MotionOutput& accumulator, const MotionOutput& source, bool rootMotion, bool human,
                     const HumanPoseMask& mask, float weight);
void FinishMotionOutput(MotionOutput& accumulator, bool rootMotion, bool human, const HumanPoseMask& mask, float totalWeight);
void BlendMotionOutput(MotionOutput& destination, const MotionOutput& source, bool rootMotion, bool human,
                       const HumanPoseMask& mask, float factor);

float4 MotionDeltaPosition(const MotionOutput& output);
float4 MotionDeltaRotation(const MotionOutput& output);
xform MotionDeltaTransform(const MotionOutput& output);
void SetVelocityFromDelta(MotionOutput& output, const xform& delta);
void SetAngularVelocityFromDelta(MotionOutput& output, const float4& rotation);
void SetVelocitiesFromDeltaTransform(MotionOutput& output, const xform& delta);
} // namespace veltrin
