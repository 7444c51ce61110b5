#pragma once

// The nodes of an animator's graph: an AnimationPlayable is a Playable that can evaluate animated
// values, root motion and a human pose into an output record. This header holds the base class,
// the evaluation frame every node receives (a read-only constant from the animator, an input
// copied by value where a node changes it for its inputs, and the output to write), the two graph
// walks, the connections that do not ask the animator for a rebind, and the preparation and
// finishing of the root's output. Graph building, binding walks and release run on the main
// thread; BeginEvaluation and Evaluate run in the animator's evaluation job, which owns the graph
// for its duration.

#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Veltrin/Avatar/AvatarRecords.h"
#include "Runtime/Veltrin/Memory.h"

#include <cstdint>
#include <new>
#include <vector>

class Animator;
class AnimationClip;
class AnimatorControllerPlayable;
class Object;
class ObjectUserList;
struct AnimationSetClip;

namespace veltrin::animation
{
struct NodeValueIndices;
}

// What the animator tells every node of its graph it is bound to; read-only during evaluation.
struct AnimationPlayableEvaluationConstant
{
    // Sizes every value array and mask of the graph.
    const veltrin::ValueArrayConstant* valuesConstant = nullptr;
    const veltrin::ValueArray* defaultValues = nullptr;
    const veltrin::animation::AvatarConstant* avatarConstant = nullptr;
    // Per skeleton node, its position, rotation and scale values (the root-motion-bone step).
    const veltrin::animation::NodeValueIndices* skeletonNodeValueIndices = nullptr;
    const AnimationSetClip* clips = nullptr;
    uint32_t clipCount = 0;
    // The float value bound to "GravityWeight"; -1 when none.
    int32_t gravityWeightIndex = -1;
    uint32_t objectReferenceStride = 0;
    // Clip playables take the curve count stored in their clip entry.
    bool constantClip = false;
    bool hasRootMotion = false;
    bool isHuman = false;
    // Outputs made by the nodes get no second human pose.
    bool noSecondPose = false;
};

// What a node hands its inputs; copied by value where a node changes a field for them.
struct AnimationPlayableEvaluationInput
{
    veltrin::AvatarInput avatarInput;
    // The output is a layer to be added.
    bool additive = false;
    veltrin::HumanPoseMask bodyMask = veltrin::human::FullHumanPoseMask();
    // The values of the first layer when a layer mixer is above; clips that do not write defaults
    // keep them for the values they do not animate. Null when none.
    const veltrin::ValueArray* referenceValues = nullptr;
};

// One clip that may fire events this step: the clip, its times on its own time line, the state it
// plays for and its weight in the graph.
struct AnimationClipEventInfo
{
    AnimationClip* clip = nullptr;
    float time = 0.0f;
    float previousTime = 0.0f;
    AnimatorStateInfo stateInfo;
    int32_t clipInstanceId = 0;
    float weight = 0.0f;
    float speed = 0.0f;
};

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    ~AnimationPlayable() override;

    // Frees the node's own memory, then the managed handle; the director's release reaches it too.
    void ReleaseManagedHandle() final { ReleaseResources(); }
    virtual void ReleaseResources();
    // A script's connection: the animator will be asked to rebind.
    bool SetInputConnection(Playable* input, int32_t port) override;

    // Binds the node's persistent memory; idempotent while bound.
    virtual void AllocateMemory(const AnimationPlayableEvaluationConstant& constant);
    virtual void Evaluate(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          veltrin::PoseOutput& output) = 0;
    virtual void CollectClips(std::vector<AnimationClip*>& clips);
    // output may be null.
    virtual void BeginEvaluation(const AnimationPlayableEvaluationConstant& constant, veltrin::PoseOutput* output);
    virtual void CollectClipEventInfos(std::vector<AnimationClipEventInfo>& infos, float weight);
    virtual void CollectControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables);
    virtual void InstantiateBehaviours(Animator& animator);
    virtual void DestroyBehaviours();
    virtual void ReleaseBindings();
    virtual void LinkDependencies(ObjectUserList& users);
    // This node's graph-changed flag or any present input's answer; every input is asked.
    virtual bool NeedsRebind();
    virtual Object* GetSource() const { return nullptr; }
    virtual void SetEventMode(int32_t) {}
    // Inputs first (input order), then this node, each through the given allocator.
    virtual void DestroyTree(veltrin::memory::Allocator& allocator);
    virtual void Destroy(veltrin::memory::Allocator& allocator);

    // The present input at the port as an animation node; null for an empty port.
    AnimationPlayable* GetAnimationInput(int32_t port) const;
    bool IsMemoryBound() const { return m_MemoryBound; }
    bool HasGraphChanged() const { return m_GraphChanged; }
    void ClearGraphChanged() { m_GraphChanged = false; }

protected:
    bool m_GraphChanged = false;
    // Every block the node allocates for itself.
    veltrin::memory::VeltrinAllocator m_Allocator;
    bool m_MemoryBound = false;
};

// Builds a node in a block of the graph's allocator; Destroy gives the block back to it.
template <class T>
T* CreateAnimationPlayable(veltrin::memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(T), alignof(T));
    return block != nullptr ? new (block) T() : nullptr;
}

// Inputs before their consumer: releases every node's memory bottom-up.
void VisitPlayableGraph(AnimationPlayable* playable);
// Consumer before its inputs: binds every node to the constant.
void VisitControllerPlayables(AnimationPlayable* playable, const AnimationPlayableEvaluationConstant& constant);
// The connections the animation system makes itself; they never ask the animator for a rebind.
bool ConnectAnimationPlayables(AnimationPlayable* source, AnimationPlayable* destination, int32_t sourcePort,
                               int32_t destinationPort);
void DisconnectAnimationPlayableInput(AnimationPlayable* playable, int32_t port);

// Around the root's Evaluate: the output starts with nothing written and cleared motion and poses;
// afterwards every value no node wrote takes its default (the mask is left inverted: true = took
// its default) and the motion's per-frame displacements become velocities again.
void PrepareEvaluationOutput(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                             veltrin::PoseOutput& output);
void FinishEvaluationOutput(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                            veltrin::PoseOutput& output);

// The animator's own records as the root's evaluation frame. The graph writes into the avatar
// output itself: its values, mask, motion output and human pose, and its base human pose as the
// second pose unless the avatar input asks for no human pose; so the avatar steps that follow
// read the root motion, the feet and the goals the clips produced. The input carries the avatar
// input with the full body mask.
veltrin::PoseOutput AvatarEvaluationOutput(veltrin::AvatarOutput& output, const veltrin::AvatarInput& input);
AnimationPlayableEvaluationInput AvatarEvaluationInput(const veltrin::AvatarInput& input);

// An output shaped by the constant (motion and poses as it asks), from the allocator; null when
// the allocator is exhausted.
veltrin::PoseOutput* CreateEvaluationOutput(const AnimationPlayableEvaluationConstant& constant,
                                            veltrin::memory::Allocator& allocator);
// Nothing written, motion cleared, poses reset.
void ClearEvaluationOutput(const AnimationPlayableEvaluationConstant& constant, veltrin::PoseOutput& output);
