#pragma once

// Animators without their component, for the tests and benchmarks of the animator jobs: one
// animator's records (avatar input, memory, workspace and output, the evaluation constant) around
// a graph playing the walk clip through a clip playable, the clip bound through an animation set
// of one entry, and a value set of one float that no curve drives. The clip is shared read-only by
// every animator made over it; each animator owns the rest.

#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimatorJobs.h"
#include "Runtime/Veltrin/Memory.h"

class AnimationClip;

namespace animationbaker
{
// The walk clip, with feet for a humanoid, as an object of its own; freed by DestroyWalkClipObject.
AnimationClip* CreateWalkClipObject(bool humanoid);
void DestroyWalkClipObject(AnimationClip* clip);

struct JobAnimator
{
    // hierarchy false: the optimized form, whose write job builds the skeleton's matrix pose.
    JobAnimator(veltrin::AvatarConstant* avatar, AnimationClip* clip, bool humanoid, bool rootMotion, bool hierarchy);
    ~JobAnimator();
    JobAnimator(const JobAnimator&) = delete;
    JobAnimator& operator=(const JobAnimator&) = delete;

    // The clip playable moved from the previous to the current time, on the main thread.
    void SetTimes(float previous, float current);

    veltrin::memory::VeltrinAllocator allocator;
    veltrin::ValueConstant valueEntry;
    veltrin::ValueArrayConstant values;
    veltrin::ValueArray* defaults = nullptr;
    int16_t noCurve = -1;
    AnimationSetClip entry;
    AnimationClipPlayable* playable = nullptr;
    std::vector<AnimationClipEventInfo> events;
    AnimatorJobRecords records;
};
} // namespace animationbaker
