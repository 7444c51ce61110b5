#include "Runtime/Veltrin/StateMachine.h"

namespace veltrin::animation
{
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    return index < 0 ? nullptr : state.m_BlendTreeConstantArray[uint32_t(index)].Get();
}

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    StateMachineMemory* memory = memory::New<StateMachineMemory>(allocator, 8);
    if (memory == nullptr)
        return nullptr;
    bool ok = true;
    float* weights = memory::NewArray<float>(allocator, constant.m_MotionSetCount, ok, 4);
    if (!ok)
    {
        memory::Delete(allocator, memory);
        return nullptr;
    }
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    memory->m_MotionSetAutoWeightArray = weights;
    memory->m_CurrentStateIndex = int32_t(constant.m_DefaultState);
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    memory::Delete(allocator, memory->m_MotionSetAutoWeightArray.Get());
    memory::Delete(allocator, memory);
}

StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant&, memory::Allocator& allocator)
{
    return memory::New<StateMachineOutput>(allocator, 8);
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    memory::Delete(allocator, output);
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxNodeCount,
                                                   memory::Allocator& allocator)
{
    StateMachineWorkspace* workspace = memory::New<StateMachineWorkspace>(allocator, 8);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_BlendTreeWorkspaceSet = CreateBlendTreeWorkspaceSet(constant.m_MotionSetCount, maxNodeCount, allocator);
    if (workspace->m_BlendTreeWorkspaceSet == nullptr)
    {
        memory::Delete(allocator, workspace);
        return nullptr;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyBlendTreeWorkspaceSet(workspace->m_BlendTreeWorkspaceSet, allocator);
    memory::Delete(allocator, workspace);
}
} // namespace veltrin::animation
