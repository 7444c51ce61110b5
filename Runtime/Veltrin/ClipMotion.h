#pragma once

// Clip time and root motion of one clip evaluation: the clip times of the previous and the current
// normalised time, the root motion of a generic clip between them (a delta turned into velocities,
// from the motion curves, else from the root curves with the clip's offsets and bake settings),
// and the previous-time transforms a humanoid clip samples before its current curves. Runs in the
// clip player's evaluation job; writes only the caller's motion output and sampling state.

#include "Runtime/Veltrin/Clip.h"
#include "Runtime/Veltrin/Math.h"
#include "Runtime/Veltrin/MotionOutput.h"
#include "Runtime/Veltrin/MuscleClip.h"

#include <cstdint>

namespace veltrin::animation
{
// What the clip player hands to one evaluation of its clip.
struct ClipMotionTime
{
    // Player time over clip length, now and at the previous evaluation.
    float normalizedTime = 0.0f;
    float previousNormalizedTime = 0.0f;
    // The body target wanted at targetNormalizedTime: 0 root, 1 body, 2 left foot, 3 right foot,
    // 4 left hand, 5 right hand.
    int32_t targetIndex = 0;
    float targetNormalizedTime = 1.0f;
    // Its sign reverses the time mapping, its magnitude turns clip seconds into seconds of play.
    float speed = 1.0f;
    // Combined with the clip's own mirror flag by exclusive or.
    bool mirror = false;
    // Added to the clip's cycle offset.
    float cycleOffset = 0.0f;
};

// Whether any of the seven motion slots, respectively root slots, has a curve.
bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);

// The clip time of normalizedTime by the clip's loop flag, times and cycle offset plus the player's;
// whether the cycle is shifted by one for negative times is decided by the current normalised time
// of the record, also when the previous one is mapped. u and cycles as ClipCycleTime gives them.
float ClipTimeOfNormalizedTime(const ClipMuscleConstant& constant, const ClipMotionTime& time, float normalizedTime,
                               float& u, float& cycles);

// The rotation about the Y axis that is left of q once the shortest arc that tilts Y onto q's image
// of Y is taken away.
float4 TwistAboutY(const float4& q);

// The clip's root offsets and bake settings, applied to processed body transforms: the start first,
// which the others follow (the height and horizontal offsets, the Y orientation offset, and the
// loop-blend flags holding the rotation, the height or the horizontal position at the start's).
// Rotations must already be twists about Y. others may be null where there are fewer.
void ApplyRootMotionOffsets(const ClipMuscleConstant& constant, xform& start, xform* const* others, int32_t otherCount);

// The delta from previous to current: across |wc - wp| loop wraps for a looping clip (start and
// stop exchanged when the loop count falls while the speed is not negative, or rises while it is),
// none for a clip that does not loop and has not moved, else current seen from previous.
xform RootMotionDelta(const ClipMuscleConstant& constant, const ClipMotionTime& time, const xform& start, const xform& stop,
                      const xform& previous, const xform& current, float previousCycles, float currentCycles);
// The delta's rotation as its rotation vector over w, rebuilt with w 1 and normalised; with
// bodyOnly the tilt and what the loop-blend flags hold is taken out of the delta first.
void ConstrainRootMotionDelta(const ClipMuscleConstant& constant, xform& delta, bool bodyOnly);
// deltaTime from the two normalised times, clip length and speed (0 at speed 0), and the
// velocities of the delta over it (0 for a deltaTime of 0).
void WriteRootMotionVelocities(const ClipMuscleConstant& constant, const ClipMotionTime& time, const xform& delta,
                               MotionOutput& output);

// Velocity, angular velocity and the motion, start and stop transforms of a generic clip between
// the two normalised times; deltaTime too unless the clip has neither motion nor root curves.
void ComputeGenericRootMotion(const ClipMuscleConstant& constant, const ClipMotionTime& time, MotionOutput& output,
                              ClipSamplingState& state);
// previousMotionX, previousRootX and the two previous foot transforms at the previous clip time.
void SamplePreviousHumanTransforms(const ClipMuscleConstant& constant, const ClipMotionTime& time, MotionOutput& output,
                                   ClipSamplingState& state);
} // namespace veltrin::animation
