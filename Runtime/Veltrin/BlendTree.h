#pragma once

// The runtime records a blend tree is evaluated with: per motion set of a state machine one input,
// one output (the weighted leaves) and one workspace, all sized once for the largest node count
// among the machine's blend trees and reused by every state.

#include "Runtime/Veltrin/ControllerConstant.h"
#include "Runtime/Veltrin/Memory.h"
#include "Runtime/Veltrin/MuscleClip.h"
#include "Runtime/Veltrin/ValueArray.h"

#include <cstdint>

namespace veltrin::animation
{
struct BlendTreeInput
{
    const ValueArrayConstant* valuesConstant = nullptr;
    const ValueArray* values = nullptr;
};

// One weighted clip; a clip id of -1 ends the list.
struct BlendTreeLeaf
{
    float weight = 0.0f;
    int32_t clipID = 0;
    float timeScale = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    int32_t inputIndex = 0;
};

struct BlendTreeOutput
{
    BlendTreeLeaf* leaves = nullptr;
    uint32_t leafCapacity = 0;
    float duration = 0.0f;
};

struct BlendTreeWorkspace
{
    float* nodeWeights = nullptr;
    float* childWeights = nullptr;
    int32_t* neighbourScratch = nullptr;
    // Two floats per node, not initialised.
    float* differenceVectors = nullptr;
};

struct BlendTreeWorkspaceSet
{
    uint32_t motionSetCount = 0;
    BlendTreeInput** inputs = nullptr;
    BlendTreeOutput** outputs = nullptr;
    BlendTreeWorkspace** workspaces = nullptr;
};

// Null when the allocator is exhausted (what was made is released again).
BlendTreeWorkspaceSet* CreateBlendTreeWorkspaceSet(uint32_t motionSetCount, uint32_t maxNodeCount, memory::Allocator& allocator);
void DestroyBlendTreeWorkspaceSet(BlendTreeWorkspaceSet* set, memory::Allocator& allocator);

// The controller's clips by index, as the leaves name them; an entry is null when the clip is
// missing or has no muscle clip constant (its length then counts as 0).
struct BlendTreeClipList
{
    uint32_t count = 0;
    const ClipMuscleConstant* const* clips = nullptr;
};

// Fills the output with the weighted leaves of the tree for the input's parameter values and the
// weighted duration of one cycle. The output and workspace must be sized for the tree's nodes.
// An inner node whose parameters are missing (or whose blend type is unknown) gives its children
// no weight.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const BlendTreeClipList& clips);

// The child weights of one inner node by its blend type into childWeights (one per child); the
// direct type is computed by EvaluateBlendTree and only clears them here, as does unusable data.
void GetBlendWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x, float y);

// Weights of the data's children (data.m_ChildCount of them).
float Weight1dChild(const float* thresholds, uint32_t count, uint32_t child, float x);
void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x);
void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, float x, float y);
// vectors: two floats per child, the difference vectors the freeform types compute first.
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, float* vectors, float x, float y);
float DirectionalPairInfluence(const Blend2dDataConstant& data, const float* vectors, uint32_t i, uint32_t j, float x, float y);
// A zero sum of weights (every child cut off by a neighbour) gives the first child everything.
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, float* vectors, float x, float y);

// What a state gives the clip playables of its leaves, besides the weight.
struct BlendTreeClipSettings
{
    float speed = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    uint32_t nameID = 0;
    uint32_t pathID = 0;
    uint32_t fullPathID = 0;
    uint32_t tagID = 0;
    uint32_t loop = 0;
};

// The state playables a state's blend trees drive: per motion set, the state playable on a port of
// that motion set's mixer, whose inputs are the clip playables of the tree's leaves in leaf order.
class BlendTreePlayables
{
public:
    virtual void ClearInputWeights(uint32_t motionSet, int32_t port) = 0;
    virtual void SetLeafInput(uint32_t motionSet, int32_t port, int32_t inputIndex, float weight,
                              const BlendTreeClipSettings& settings) = 0;

protected:
    ~BlendTreePlayables() = default;
};

// Evaluates the state's tree of every motion set into the playables on the port (0 the current
// state, 1 the next) and returns the duration of one normalised cycle, synchronised over the motion
// sets by their weights (motionSetWeights[0] is taken as given; the caller passes 1). A motion set
// without a tree plays nothing and adds nothing. The caller reads a result of 0 as 1.
float EvaluateStateBlendTrees(const StateConstant& state, BlendTreePlayables& playables, BlendTreeWorkspaceSet& set,
                              const ValueArrayConstant* valuesConstant, const ValueArray* values, const float* motionSetWeights,
                              const BlendTreeClipList& clips, int32_t port);

// Frees a tree whose parts were allocated one by one: per node its arrays and data records, then
// the node; then the node array and the tree. Null is ignored.
void DestroyBlendTreeNode(BlendTreeNodeConstant* node, memory::Allocator& allocator);
void DestroyBlendTree(BlendTreeConstant* tree, memory::Allocator& allocator);
} // namespace veltrin::animation
