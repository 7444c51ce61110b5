#pragma once

// The building blocks humanoid clips' root motion is made of: the clip time of a normalised time,
// the motion, root and goal transforms of a muscle clip (sampled at a clip time, or from the stored
// start and stop values), a human pose assembled from the binding slots, a transform composed with
// itself, and the delta between two transforms across loop wraps. Pure functions, apart from the
// caller's sampling state the samplers move; called from one evaluation job at a time per state.

#include "Runtime/Veltrin/Clip.h"
#include "Runtime/Veltrin/Human/HumanPose.h"
#include "Runtime/Veltrin/Math.h"
#include "Runtime/Veltrin/MuscleClip.h"

#include <cstdint>

namespace veltrin::animation
{
// The first binding slot of each transform of seven slots (T.x, T.y, T.z, Q.x, Q.y, Q.z, Q.w).
constexpr int32_t kMotionTransformSlot = 0;
constexpr int32_t kRootTransformSlot = 7;
constexpr int32_t kFirstGoalTransformSlot = 14;
constexpr int32_t kTransformSlotCount = 7;

// The clip time of the normalised time n: a looping clip wraps n + cycleOffset (plus one cycle when
// negative is set, the caller's current normalised time being negative), any other clamps n to
// [0, 1]; a speed with its sign bit set (also -0) plays the cycle backwards. u receives the
// position in the cycle that was used, cycles the whole cycles of n + cycleOffset (toward zero).
float ClipCycleTime(bool loop, bool negative, float normalizedTime, float startTime, float stopTime, float cycleOffset,
                    float speed, float& u, float& cycles);

// Transforms of seven slots: a slot without a curve gives 0, Q.w 1; the rotation is normalised and
// the scale is 1. The samplers read the present slots in slot order, so that a streamed clip's
// cache moves in a fixed order.
xform SampleMotionTransform(const ClipMuscleConstant& constant, ClipSamplingState& state, float time);
xform SampleRootTransform(const ClipMuscleConstant& constant, ClipSamplingState& state, float time);
// Goal 0 left foot, 1 right foot, 2 left hand, 3 right hand.
xform SampleGoalTransform(const ClipMuscleConstant& constant, ClipSamplingState& state, int32_t goal, float time);
xform MotionStartTransform(const ClipMuscleConstant& constant);
xform MotionStopTransform(const ClipMuscleConstant& constant);
xform RootStartTransform(const ClipMuscleConstant& constant);
xform RootStopTransform(const ClipMuscleConstant& constant);

// The root and goal transforms (goals' translation and rotation only), the body and finger muscles
// and the translation offsets from one value per curve; look-at, goal weights and hints and the
// other hand fields are left as they are.
void HumanPoseFromCurveValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
// The same from the start value of each curve's stored pair.
void HumanPoseFromStartValues(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose);

// Rigid composition without scale: t = a.t + a.q applied to b.t, q = normalise(a.q b.q), s = 1.
xform ComposeRigid(const xform& a, const xform& b);
// b seen from a: t = conj(a.q) applied to (b.t - a.t), q = normalise(conj(a.q) b.q), s = 1.
xform RelativeRigid(const xform& a, const xform& b);

// count < 1 gives the identity, 1 gives x itself, more x composed with itself (rigidly).
xform TransformPower(const xform& x, int32_t count);
// The whole cycles from one cycle count to the other, as the count the loop transform is composed
// by: toward zero, 0 when either is not a number, and never beyond kMaxLoopCount either way. A
// stored cycle offset or a clip length far from play's makes the counts huge while their difference
// has lost every fraction; the bound keeps the conversion defined and the composition short.
constexpr int32_t kMaxLoopCount = 1 << 16;
int32_t LoopCountBetween(float fromCycles, float toCycles);
// The transform carrying previous to current when the clip passed its end wraps times between them:
// from previous to stop, the whole cycles start to stop in between, then from start to current.
xform LoopDeltaTransform(const xform& current, const xform& previous, const xform& start, const xform& stop, int32_t wraps);
} // namespace veltrin::animation
