#pragma once

// The animation module's two service objects: VeltrinAnimation, published as the engine's
// animation module (IAnimation) for skinned rendering and the classes that register animated
// properties, and the legacy-state network provider, published while the Animation class is set
// up. Main thread.

#include "Runtime/Modules/IAnimation.h"

class VeltrinAnimation final : public IAnimation
{
public:
    // Forwards to the process-wide generic binding registry.
    void RegisterBinding(int32_t classID, int32_t bindingIndex, IAnimationBinding* binding) override;
    // Bones onto the skeleton of an animator without a transform hierarchy.
    bool BindSkeleton(Component& animator, const uint32_t* nameHashes, size_t count, uint16_t* outIndices) override;
    // From the animator's pose; true whenever the component is an animator.
    bool ComputeSkinMatrices(const SkinMatrixJobData& job) override;
    void* GetAnimatorMember(Component& animator) override;
    JobFence* GetAnimatorJobFence(Component& animator) override;
    void Shutdown() override {}
};

class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
public:
    int32_t GetStateCount(Animation& animation) override;
    void WriteStates(Animation& animation, AnimationStateNetworkRecord* records, int32_t count) override;
    void ReadStates(Animation& animation, const AnimationStateNetworkRecord* records, int32_t count) override;
};

// Made and published by the Animation class's set-up, unpublished and freed by its clean-up.
void CreateAnimationStateNetworkProvider();
void DestroyAnimationStateNetworkProvider();
