/*
 * Assembles one animator's evaluation records by hand around a clip playable and takes them apart
 * again. The caller creates the walk clip first, builds animators over it, sets the times before a
 * run and destroys the clip after the last animator. The records point into the animator object
 * itself, so its address must not change while they are in use.
 */
#include "Tools/AnimationBaker/AnimatorJobFixtures.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Tools/AnimationBaker/ClipFixtures.h"

using namespace veltrin;

namespace animationbaker
{
AnimationClip* CreateWalkClipObject(bool humanoid)
{
    // The cast relies on ProduceObject making the class named by the ID.
    AnimationClip* clip =
        static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    FillWalkClip(*clip, humanoid);
    return clip;
}

void DestroyWalkClipObject(AnimationClip* clip)
{
    DestroySingleObject(clip);
}

JobAnimator::JobAnimator(AvatarConstant* avatar, AnimationClip* clip, bool humanoid, bool rootMotion, bool hierarchy)
    : allocator(kMemAnimation)
{
    // The value array and the clip entry point at members of this object instead of allocated
    // copies, so the destructor has nothing to free for them.
    valueEntry = ValueConstant{100, 0, kFloatType, 0};
    values.m_Count = 1;
    values.m_ValueArray = &valueEntry;
    defaults = CreateValueArray(&values, allocator);
    entry.clip = clip;
    entry.totalCurveCount = animation::GetClipCurveCount(*clip->GetMuscleClip()->m_Clip);
    entry.binding.floatIndices = &noCurve;

    records.avatar = avatar;
    // Root motion from curves is used only for a rig that is not humanoid.
    records.rootMotionCurves = rootMotion && !humanoid;
    records.hasTransformHierarchy = hierarchy;
    records.avatarBindingsInitialized = true;
    records.input = CreateAvatarInput(*avatar, allocator);
    records.memory = CreateAvatarMemory(*avatar, allocator);
    records.workspace = CreateAvatarWorkspace(*avatar, allocator);
    AnimationPlayableEvaluationConstant& constant = records.constant;
    // Runs before the assignments below, which replace the null arguments with this animator's own
    // values. The output is created later still, because it reads hasRootMotion from the constant.
    FillEvaluationConstant(constant, nullptr, nullptr, records.rootMotionCurves, avatar, records.input, false);
    constant.valuesConstant = &values;
    constant.defaultValues = defaults;
    constant.clips = &entry;
    constant.clipCount = 1;
    constant.avatarConstant = avatar;
    records.output = CreateAvatarOutput(*avatar, hierarchy, constant.hasRootMotion, allocator);
    CreateAvatarOutputValues(*records.output, constant.hasRootMotion, &values, allocator);
    playable = CreateAnimationPlayable<AnimationClipPlayable>(allocator);
    playable->SetClip(clip);
    records.currentPlayable = playable;
    events.reserve(8);
    records.pendingEvents = &events;
}

JobAnimator::~JobAnimator()
{
    // The graph goes first, then the records in the reverse of their creation, and the default
    // values last. The clip is left to its owner.
    VisitPlayableGraph(playable);
    playable->DestroyTree(allocator);
    DestroyAvatarOutput(records.output, allocator);
    DestroyAvatarWorkspace(records.workspace, allocator);
    DestroyAvatarMemory(records.memory, allocator);
    DestroyAvatarInput(records.input, allocator);
    DestroyValueArray(defaults, allocator);
}

void JobAnimator::SetTimes(float previous, float current)
{
    // The order leaves the playable at the current time. The delta has to match the two: 0.5 to
    // 0.75 gives 0.25.
    playable->SetTime(previous);
    playable->SetTime(current);
    records.input->deltaTime = current - previous;
}
} // namespace animationbaker
