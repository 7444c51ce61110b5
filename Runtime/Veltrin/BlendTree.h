#pragma once

// The runtime records a blend tree is evaluated with: per motion set of a state machine one input,
// one output (the weighted leaves) and one workspace, all sized once for the largest node count
// among the machine's blend trees and reused by every state.

#include "Runtime/Veltrin/Memory.h"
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
} // namespace veltrin::animation
