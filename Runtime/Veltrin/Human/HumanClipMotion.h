#pragma once

// The root motion of a humanoid clip: after the previous-time transforms (ClipMotion.h) and the
// current curve values are sampled, the human pose is built from the values and its body motion is
// extracted: the start, stop, previous, current and target bodies (from the motion curves, else
// from the body turned about Y, offset, optionally measured from the feet), the loop pose
// correction of a looping clip, the pose re-expressed relative to the extracted motion, the delta,
// mirroring, and the velocities, target and feet speeds of the motion output. Runs in the clip
// player's evaluation job; writes only the caller's motion output, pose and sampling state, and
// allocates nothing.

#include "Runtime/Veltrin/Clip.h"
#include "Runtime/Veltrin/ClipMotion.h"
#include "Runtime/Veltrin/Human/HumanPose.h"
#include "Runtime/Veltrin/MotionOutput.h"
#include "Runtime/Veltrin/MuscleClip.h"

namespace veltrin::animation
{
// values are the clip's curves at the current time; output's previous transforms must come from
// SamplePreviousHumanTransforms of the same evaluation. Writes motionX, targetX, deltaTime, the
// velocities, the previous foot transforms, horizontalMotionWeight (clips without motion curves)
// and the feet speeds, and leaves pose relative to the extracted motion.
void ComputeHumanRootMotion(const ClipMuscleConstant& constant, const ClipMotionTime& time, const ClipCurveValues& values,
                            MotionOutput& output, HumanPose& pose, ClipSamplingState& state);
} // namespace veltrin::animation
