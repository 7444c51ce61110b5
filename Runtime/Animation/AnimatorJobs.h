#pragma once

// What an animator computes off the main thread: the evaluation job (the graph's values, root
// motion and human pose, the avatar moved by that motion, the animator's root-motion results and
// this frame's animation events), the human-pose and IK jobs and the write job that puts the pose
// and values into transforms; and the bone matrices of skinned meshes read from the animated pose.
// Every job reads and writes one animator's records only (AnimatorJobRecords), shares the
// constants read-only, takes no lock and allocates nothing: the records are built when the animator
// binds. The animator owns its records; RunAnimatorJobs runs them on the job system in slices of
// consecutive animators and waits for them.

#include "Runtime/Animation/Playables/AnimationPlayable.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Veltrin/Avatar/AvatarRecords.h"

#include <cstdint>
#include <vector>

class AnimatorControllerPlayable;
class Component;
class Object;
class Transform;
struct AnimationSet;
struct AnimatorPropertyBindings;
struct AvatarTransformBindings;
struct BindingEvaluationMemory;
struct SkinMatrixJobData;

// The animator's root motion of the last evaluation: world-space delta and velocities, and for a
// humanoid the pivot and the matched target in world space.
struct AnimatorRootMotion
{
    veltrin::float4 deltaPosition = veltrin::float4(0.0f, 0.0f, 0.0f, 0.0f);
    veltrin::float4 deltaRotation = veltrin::float4(0.0f, 0.0f, 0.0f, 1.0f);
    veltrin::float4 velocity = veltrin::float4(0.0f, 0.0f, 0.0f, 0.0f);
    veltrin::float4 angularVelocity = veltrin::float4(0.0f, 0.0f, 0.0f, 0.0f);
    veltrin::float4 pivotPosition = veltrin::float4(0.0f, 0.0f, 0.0f, 0.0f);
    veltrin::float4 targetPosition = veltrin::float4(0.0f, 0.0f, 0.0f, 0.0f);
    veltrin::float4 targetRotation = veltrin::float4(0.0f, 0.0f, 0.0f, 1.0f);
};

// An armed match of a body target (the avatar input's targetIndex, at its targetTime) to a
// position and rotation, from the normalised time startTime of layer 0's state stateID on.
// startTime -1: no match is armed.
struct AnimatorMatchTarget
{
    float startTime = -1.0f;
    int32_t stateID = -1;
    veltrin::float4 position = veltrin::float4(0.0f, 0.0f, 0.0f, 0.0f);
    veltrin::float4 rotation = veltrin::float4(0.0f, 0.0f, 0.0f, 1.0f);
    veltrin::float4 positionWeight = veltrin::float4(0.0f, 0.0f, 0.0f, 0.0f);
    float rotationWeight = 0.0f;
};

// One animator's records as its jobs see them. The animator fills the pointers when it binds and
// clears them when it unbinds; a job with what it needs missing does nothing.
struct AnimatorJobRecords
{
    const veltrin::AvatarConstant* avatar = nullptr;
    veltrin::AvatarInput* input = nullptr;
    veltrin::AvatarMemory* memory = nullptr;
    veltrin::AvatarWorkspace* workspace = nullptr;
    veltrin::AvatarOutput* output = nullptr;
    AnimationPlayableEvaluationConstant constant;

    // The controller set on the animator and the playable it owns for it; the playable it plays
    // otherwise (or the owned one).
    bool hasController = false;
    AnimatorControllerPlayable* controllerPlayable = nullptr;
    AnimationPlayable* currentPlayable = nullptr;

    // The avatar asset, named in the bone-mapping error; null without one.
    const Object* avatarAsset = nullptr;
    // Null without generic bindings.
    AnimatorPropertyBindings* propertyBindings = nullptr;
    AvatarTransformBindings* transformBindings = nullptr;
    bool avatarBindingsInitialized = false;
    bool hasTransformHierarchy = true;
    // The animator's own transform, never written by the value write.
    Transform* ownTransform = nullptr;
    // The animation set binds root-motion curves.
    bool rootMotionCurves = false;
    // Events are being delivered on the main thread: none are collected meanwhile.
    bool firingEvents = false;

    AnimatorRootMotion rootMotion;
    AnimatorMatchTarget matchTarget;
    // Where this frame's animation events go, for the main thread; null: nowhere.
    std::vector<AnimationClipEventInfo>* pendingEvents = nullptr;
    // The last scheduled pass of this animator, for work that reads its pose.
    JobFence fence;
};

// The evaluation constant from the animator's bindings: the binding memory (null: no generic
// bindings, which clears the bound fields), the animation set and whether it binds root-motion
// curves, the avatar and its input.
void FillEvaluationConstant(AnimationPlayableEvaluationConstant& constant, const BindingEvaluationMemory* bindings,
                            const AnimationSet* set, bool rootMotionCurves, const veltrin::AvatarConstant* avatar,
                            const veltrin::AvatarInput* input, bool constantClip);

// The job bodies, in the order the animator runs them each frame.
void EvaluationJob(AnimatorJobRecords& records);
void HumanPoseJob(AnimatorJobRecords& records);
void IKJob(AnimatorJobRecords& records);
void WriteJob(AnimatorJobRecords& records);
// From the evaluation job, humanoids only: bends this step's root motion towards the armed match.
void ApplyTargetMatching(AnimatorJobRecords& records);

enum AnimatorJobKind : uint32_t
{
    kAnimatorEvaluationJob,
    kAnimatorHumanPoseJob,
    kAnimatorIKJob,
    kAnimatorWriteJob,
};

// The list's jobs in slices of consecutive animators on the job system's workers (on the calling
// thread without one, or for a list too short to split), each animator's fence naming the group;
// returns once all have finished.
void RunAnimatorJobs(AnimatorJobRecords* const* animators, uint32_t count, AnimatorJobKind kind);

// The global pose skinning reads: the output's matrix pose when the write job made it this frame
// (or there is none: null), else a pose built into temporary from the default pose and the avatar
// transform. temporary is what ReleaseSkinningPose frees afterwards; null when the pose is lent.
const veltrin::SkeletonMatrixPose* GetSkeletonPoseForSkinning(const AnimatorJobRecords& records,
                                                              veltrin::SkeletonMatrixPose*& temporary);
void ReleaseSkinningPose(veltrin::SkeletonMatrixPose* temporary);

// The job's matrices from the animator's global pose: world matrices in world mode, else relative
// to the root node with scale and shear of the root left out, times the bind poses with mesh data.
// Without a pose every matrix is the identity and "no animated pose. thread failure." is logged.
void ComputeBoneMatricesFromPose(const SkinMatrixJobData& job, const AnimatorJobRecords* records);

// The records of an animator component, as the animator class installs the lookup; null for
// anything else or before it is installed.
using AnimatorJobRecordsLookup = AnimatorJobRecords* (*)(Component& animator);
void SetAnimatorJobRecordsLookup(AnimatorJobRecordsLookup lookup);
AnimatorJobRecords* FindAnimatorJobRecords(Component& animator);
