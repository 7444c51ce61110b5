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
    void* GetAnimatorMember(Component& animator) override;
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
