#pragma once

// The two mixing nodes of an animation graph. The mixer blends its active inputs (present, weight
// above 0) by their weights, completing a total below 1 with the defaults; the layer mixer stacks
// its inputs as layers, each overriding or adding onto the layers below with its weight, limited by
// its value and body masks. Both are built in a block of the graph's allocator and belong to the
// animator that owns the graph; Evaluate runs in its evaluation job.

#include "Runtime/Animation/Playables/AnimationPlayable.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    void ReleaseResources() override;
    void Evaluate(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                  veltrin::PoseOutput& output) override;
};

// How one layer applies. The controller playable sets additive and the body mask; nothing in this
// system sets blend root motion or the value mask, which stay false and null.
struct AnimationLayer
{
    // With root motion, the layer's root-motion transforms are blended too.
    bool blendRootMotion = false;
    bool additive = false;
    // The values this layer may write; null for all.
    const veltrin::ValueArrayMask* valueMask = nullptr;
    // Null: the evaluation input's body mask.
    const veltrin::HumanPoseMask* bodyMask = nullptr;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    ~AnimationLayerMixerPlayable() override;

    void ReleaseResources() override;
    bool SetInputConnection(Playable* input, int32_t port) override;
    void AllocateMemory(const AnimationPlayableEvaluationConstant& constant) override;
    void Evaluate(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                  veltrin::PoseOutput& output) override;

    // One record per input port, kept at the input count; null past it.
    AnimationLayer* GetLayer(int32_t index);
    int32_t GetLayerCount() const { return int32_t(m_Layers.size()); }
    // The output layer index was last evaluated into; null when layer outputs are not kept or not
    // made yet.
    veltrin::PoseOutput* GetLayerOutput(int32_t index) const;
    void SetKeepLayerOutputs(bool keep) { m_KeepLayerOutputs = keep; }
    bool GetKeepLayerOutputs() const { return m_KeepLayerOutputs; }

private:
    void DestroyLayerOutputs();
    void EvaluateSingleLayer(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                             veltrin::PoseOutput& output);

    dynamic_array<veltrin::PoseOutput*> m_LayerOutputs{kMemDynamicArray};
    dynamic_array<AnimationLayer> m_Layers{kMemDynamicArray};
    bool m_KeepLayerOutputs = true;
};
