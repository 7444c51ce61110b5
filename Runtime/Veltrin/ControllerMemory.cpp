/*
 * Builds and tears down the records an animator controller runs on: its memory, workspace and
 * input, sized from the counts in the constant. The Create functions share one pattern: make the
 * record, store its arrays in it, collect failures in flags, and return null after releasing what
 * was made. For memory and workspace that release goes through the matching Destroy function, so a
 * half-built record must already be consistent enough to destroy. The remaining functions map
 * older stored field names to the present ones and release the root of a constant built at run
 * time.
 */
#include "Runtime/Veltrin/ControllerMemory.h"

#include "Runtime/Serialize/RenameRegistry.h"

namespace veltrin::animation
{
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerMemory* memory = memory::New<ControllerMemory>(allocator, 8);
    if (memory == nullptr)
        return nullptr;
    memory->m_LayerCount = constant.m_LayerCount;
    memory->m_StateMachineCount = constant.m_StateMachineCount;
    // A count of 0 may give a null array without any failure, so the outcome is read from these
    // flags and not from the pointers.
    bool machinesOk = true, weightsOk = true;
    OffsetPtr<StateMachineMemory>* machines =
        memory::NewArray<OffsetPtr<StateMachineMemory>>(allocator, constant.m_StateMachineCount, machinesOk, 8);
    memory->m_StateMachineMemory = machines;
    float* weights = memory::NewArray<float>(allocator, constant.m_LayerCount, weightsOk, 4);
    memory->m_LayerWeights = weights;
    memory->m_Values = CreateValueArray(constant.m_Values.Get(), allocator);
    // The value array has no flag, so null counts as failure here. A constant without default
    // values is accepted and leaves the array as CreateValueArray made it.
    bool ok = machinesOk && weightsOk && !memory->m_Values.IsNull();
    if (ok && !constant.m_DefaultValues.IsNull())
        CopyValueArray(*constant.m_DefaultValues, *memory->m_Values);
    // ok in the loop conditions keeps both loops away from arrays that could not be made.
    for (uint32_t i = 0; ok && i < constant.m_LayerCount; ++i)
        weights[i] = constant.m_LayerArray[i]->m_DefaultWeight;
    // Stops at the first machine that fails. With 3 machines and a failure at index 1,
    // DestroyControllerMemory still walks all 3 entries, including the two that got no machine.
    for (uint32_t i = 0; ok && i < constant.m_StateMachineCount; ++i)
    {
        StateMachineMemory* machine = CreateStateMachineMemory(*constant.m_StateMachineArray[i], allocator);
        machines[i] = machine;
        ok = machine != nullptr;
    }
    if (!ok)
    {
        // Pointer blocks not made hold no machines.
        if (!machinesOk)
            memory->m_StateMachineCount = 0;
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

// Frees from the inside out: the machines before the block that points to them, and the record
// last, because the offset pointers to the other blocks are stored in it. Also runs on a record
// that CreateControllerMemory left half built.
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        DestroyStateMachineMemory(memory->m_StateMachineMemory[i].Get(), allocator);
    DestroyValueArray(memory->m_Values.Get(), allocator);
    FreeIfNotNull(memory->m_LayerWeights.Get(), allocator);
    FreeIfNotNull(memory->m_StateMachineMemory.Get(), allocator);
    memory::Delete(allocator, memory);
}

namespace
{
// The largest node count among the blend trees of every state and motion set of the machine.
uint32_t LargestBlendTree(const StateMachineConstant& machine)
{
    // Stays 0 when no state has a tree; a motion set for which a state has none is skipped. Trees
    // of 3, 7 and 5 nodes give 7.
    uint32_t largest = 0;
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        for (uint32_t k = 0; k < machine.m_MotionSetCount; ++k)
            if (const BlendTreeConstant* tree = GetStateBlendTree(*machine.m_StateConstantArray[s], k))
                largest = tree->m_NodeCount > largest ? tree->m_NodeCount : largest;
    return largest;
}
} // namespace

// Values of kinds float, bool, trigger, bool give 3, and a constant without values gives 0.
// CreateControllerWorkspace sizes the flag array with this count, so code indexing the flags must
// number bools and triggers together in the same way.
uint32_t CountTriggerResetFlags(const ControllerConstant& constant)
{
    uint32_t count = 0;
    if (const ValueArrayConstant* values = constant.m_Values.Get())
        for (uint32_t i = 0; i < values->m_Count; ++i)
            if (values->m_ValueArray[i].m_Type == kBoolType || values->m_ValueArray[i].m_Type == kTriggerType)
                ++count;
    return count;
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerWorkspace* workspace = memory::New<ControllerWorkspace>(allocator, 8);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t n = constant.m_StateMachineCount;
    bool outputsOk = true, workspacesOk = true, weightsOk = true, flagsOk = true;
    workspace->m_StateMachineOutputs = memory::NewArray<StateMachineOutput*>(allocator, n, outputsOk, 8);
    workspace->m_StateMachineWorkspaces = memory::NewArray<StateMachineWorkspace*>(allocator, n, workspacesOk, 8);
    // DestroyControllerWorkspace indexes both arrays up to this count, so it stays 0 unless both
    // exist.
    workspace->m_StateMachineCount = outputsOk && workspacesOk ? n : 0;
    // One weight buffer serves all machines, so it takes the largest motion set count and not the
    // sum: machines with 1, 3 and 2 sets need 3 weights.
    uint32_t motionSets = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t count = constant.m_StateMachineArray[i]->m_MotionSetCount;
        motionSets = count > motionSets ? count : motionSets;
    }
    workspace->m_MotionSetWeights = memory::NewArray<float>(allocator, motionSets, weightsOk, 4);
    workspace->m_TriggerResetFlags = memory::NewArray<uint8_t>(allocator, CountTriggerResetFlags(constant), flagsOk, 1);
    bool ok = outputsOk && workspacesOk && weightsOk && flagsOk;
    for (uint32_t i = 0; ok && i < n; ++i)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[i];
        // Both results are stored before either is tested, so if one of the two fails the other is
        // still found and released.
        workspace->m_StateMachineOutputs[i] = CreateStateMachineOutput(machine, allocator);
        // The blend tree scratch is sized for the machine's largest tree, so one workspace fits
        // whichever state is evaluated.
        workspace->m_StateMachineWorkspaces[i] = CreateStateMachineWorkspace(machine, LargestBlendTree(machine), allocator);
        ok = workspace->m_StateMachineOutputs[i] != nullptr && workspace->m_StateMachineWorkspaces[i] != nullptr;
    }
    if (!ok)
    {
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        DestroyStateMachineOutput(workspace->m_StateMachineOutputs[i], allocator);
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspaces[i], allocator);
    }
    FreeIfNotNull(workspace->m_MotionSetWeights, allocator);
    FreeIfNotNull(workspace->m_TriggerResetFlags, allocator);
    FreeIfNotNull(workspace->m_StateMachineWorkspaces, allocator);
    FreeIfNotNull(workspace->m_StateMachineOutputs, allocator);
    memory::Delete(allocator, workspace);
}

ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerInput* input = memory::New<ControllerInput>(allocator, 8);
    if (input == nullptr)
        return nullptr;
    bool ok = true;
    input->m_GotoStateInfos = memory::NewArray<GotoStateInfo>(allocator, constant.m_LayerCount, ok, 8);
    // The only array of the record, so on failure there is nothing but the record itself to
    // release.
    if (!ok)
    {
        memory::Delete(allocator, input);
        return nullptr;
    }
    return input;
}

void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    FreeIfNotNull(input->m_GotoStateInfos, allocator);
    memory::Delete(allocator, input);
}

// Each entry gives the type, the stored older name and the present name, so a stored
// m_HumanLayerCount is read into m_LayerCount. The list must match the one in
// RegisterControllerConstantRenames, or the two ways of reading would accept different data.
void AddControllerConstantRenames(FieldRenames& renames)
{
    renames.Add("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    renames.Add("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    renames.Add("StateConstant", "m_ID", "m_PathID");
}

void RegisterControllerConstantRenames()
{
    RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
}

// The two blocks are freed first, as their offset pointers lie in the record. Values and default
// values are not touched here, so they have to be released before the record that points to them
// is gone.
void DestroyControllerConstantRoot(ControllerConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    FreeIfNotNull(constant->m_LayerArray.Get(), allocator);
    FreeIfNotNull(constant->m_StateMachineArray.Get(), allocator);
    memory::Delete(allocator, constant);
}

// Returns the block without running destructors, so whatever its elements own must be released
// beforehand.
void FreeIfNotNull(void* pointer, memory::Allocator& allocator)
{
    if (pointer != nullptr)
        allocator.Deallocate(pointer);
}
} // namespace veltrin::animation
