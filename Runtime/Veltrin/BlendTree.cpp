#include "Runtime/Veltrin/BlendTree.h"

namespace veltrin::animation
{
namespace
{
template <class T>
bool NewZeroed(memory::Allocator& allocator, uint32_t count, T*& block, size_t alignment = alignof(T))
{
    bool ok = true;
    block = memory::NewArray<T>(allocator, count, ok, alignment);
    return ok;
}

void DestroyOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    memory::Delete(allocator, output->leaves);
    memory::Delete(allocator, output);
}

void DestroyWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    memory::Delete(allocator, workspace->differenceVectors);
    memory::Delete(allocator, workspace->neighbourScratch);
    memory::Delete(allocator, workspace->childWeights);
    memory::Delete(allocator, workspace->nodeWeights);
    memory::Delete(allocator, workspace);
}

BlendTreeOutput* CreateOutput(uint32_t nodeCount, memory::Allocator& allocator)
{
    BlendTreeOutput* output = memory::New<BlendTreeOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    if (!NewZeroed(allocator, nodeCount, output->leaves))
    {
        DestroyOutput(output, allocator);
        return nullptr;
    }
    output->leafCapacity = nodeCount;
    return output;
}

BlendTreeWorkspace* CreateWorkspace(uint32_t nodeCount, memory::Allocator& allocator)
{
    BlendTreeWorkspace* workspace = memory::New<BlendTreeWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    bool ok = NewZeroed(allocator, nodeCount, workspace->nodeWeights) &&
              NewZeroed(allocator, nodeCount, workspace->childWeights) &&
              NewZeroed(allocator, nodeCount, workspace->neighbourScratch);
    if (ok && nodeCount != 0)
    {
        workspace->differenceVectors =
            static_cast<float*>(allocator.Allocate(size_t(nodeCount) * 2 * sizeof(float), alignof(float)));
        ok = workspace->differenceVectors != nullptr;
    }
    if (!ok)
    {
        DestroyWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}
} // namespace

BlendTreeWorkspaceSet* CreateBlendTreeWorkspaceSet(uint32_t motionSetCount, uint32_t maxNodeCount, memory::Allocator& allocator)
{
    BlendTreeWorkspaceSet* set = memory::New<BlendTreeWorkspaceSet>(allocator);
    if (set == nullptr)
        return nullptr;
    bool ok = NewZeroed(allocator, motionSetCount, set->inputs, 8) && NewZeroed(allocator, motionSetCount, set->outputs, 8) &&
              NewZeroed(allocator, motionSetCount, set->workspaces, 8);
    set->motionSetCount = ok ? motionSetCount : 0;
    for (uint32_t i = 0; ok && i < motionSetCount; ++i)
    {
        set->inputs[i] = memory::New<BlendTreeInput>(allocator);
        set->outputs[i] = CreateOutput(maxNodeCount, allocator);
        set->workspaces[i] = CreateWorkspace(maxNodeCount, allocator);
        ok = set->inputs[i] != nullptr && set->outputs[i] != nullptr && set->workspaces[i] != nullptr;
    }
    if (!ok)
    {
        DestroyBlendTreeWorkspaceSet(set, allocator);
        return nullptr;
    }
    return set;
}

void DestroyBlendTreeWorkspaceSet(BlendTreeWorkspaceSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->motionSetCount; ++i)
    {
        memory::Delete(allocator, set->inputs[i]);
        DestroyOutput(set->outputs[i], allocator);
        DestroyWorkspace(set->workspaces[i], allocator);
    }
    memory::Delete(allocator, set->workspaces);
    memory::Delete(allocator, set->outputs);
    memory::Delete(allocator, set->inputs);
    memory::Delete(allocator, set);
}
} // namespace veltrin::animation
