/*
 * Serialises the records of an animator controller and checks a controller before it is used. One
 * Transfer template per record serves reading and writing alike, so the order of its statements is
 * the stored layout, and converting reads bring older blend tree and state data up to the current
 * form. ValidateControllerConstant then walks from the controller through its state machines,
 * states, transitions and blend trees, and after that the layers, stopping at the first problem.
 * Pointers and counts are tested before the steps that follow them, so the order of the checks
 * matters. CheckControllerConstant wraps this walk and logs the reason for a refusal.
 */
#include "Runtime/Veltrin/ControllerConstant.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Serialize/TransferKinds.h"

namespace veltrin::animation
{
namespace
{
// An enumeration stored as "int" through a temporary integer, under its stored name.
template <class Enum, class TransferFunction>
void TransferEnum(TransferFunction& transfer, Enum& value, const char* name)
{
    // The temporary fixes the stored width at 32 bits whatever the enumeration's underlying type.
    // It is copied back only when reading, so a writing pass leaves the field untouched.
    int32_t stored = int32_t(value);
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::IsReading())
        value = Enum(stored);
}

// Arrays of pointers: the pointer block is 8-aligned, each record allocated apart.
template <class T, class TransferFunction>
void TransferPointerArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<OffsetPtr<T>>& data, const char* name)
{
    TransferBlobArray(transfer, count, data, name, 8);
}
}

// Ends the enclosing Transfer at once in a pass that only remaps object pointers. It expands to a
// return and relies on the name TransferFunction, so it belongs at the top of a function template
// with that parameter. The statements after it are still compiled for such a pass, because they do
// not sit in an else branch.
#define VELTRIN_SKIP_REMAP()                                                                           \
    if constexpr (TransferFunction::IsRemapPPtrTransfer())                                             \
        return;

template <class TransferFunction>
void SkeletonMaskElement::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TRANSFER(m_PathHash);
    TRANSFER(m_Weight);
}

// The count is handed over together with the array under the array's name, and the last argument
// is the alignment of the block.
template <class TransferFunction>
void SkeletonMask::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TransferBlobArray(transfer, m_Count, m_Data, "m_Data", 4);
}

template <class TransferFunction>
void LayerConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TRANSFER(m_StateMachineIndex);
    TRANSFER(m_StateMachineMotionSetIndex);
    TRANSFER(m_BodyMask);
    TRANSFER(m_SkeletonMask);
    TRANSFER(m_Binding);
    // The cast is part of the stored field name, so this exact spelling must stay for existing
    // data to match.
    TransferEnum(transfer, m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
    TRANSFER(m_DefaultWeight);
    TRANSFER(m_IKPass);
    TRANSFER(m_SyncedLayerAffectsTiming);
    // Pads the stream after the flags, so that whatever follows starts aligned. A flag added later
    // belongs before this call.
    transfer.Align();
}

template <class TransferFunction>
void ConditionConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TRANSFER(m_ConditionMode);
    TRANSFER(m_EventID);
    TRANSFER(m_EventThreshold);
    TRANSFER(m_ExitTime);
}

template <class TransferFunction>
void TransitionConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TransferPointerArray(transfer, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
    TRANSFER(m_DestinationState);
    TRANSFER(m_FullPathID);
    TRANSFER(m_ID);
    TRANSFER(m_UserID);
    TRANSFER(m_TransitionDuration);
    TRANSFER(m_TransitionOffset);
    TRANSFER(m_ExitTime);
    TRANSFER(m_HasExitTime);
    TRANSFER(m_HasFixedDuration);
    // The first of two alignments: it closes this run of flags before the integer that follows.
    // The one at the end does the same for the second run.
    transfer.Align();
    TransferEnum(transfer, m_InterruptionSource, "m_InterruptionSource");
    TRANSFER(m_OrderedInterruption);
    TRANSFER(m_CanTransitionToSelf);
    transfer.Align();
}

// Describes a run of clips: the id at position l of m_IDArray stands for clip m_IndexOffset + l,
// which is how ConvertLeafInfos reads it.
template <class TransferFunction>
void LeafInfoConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TransferBlobArray(transfer, m_Count, m_IDArray, "m_IDArray", 4);
    TRANSFER(m_IndexOffset);
}

template <class TransferFunction>
void MotionNeighborList::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TransferBlobArray(transfer, m_Count, m_NeighborArray, "m_NeighborArray", 4);
}

template <class TransferFunction>
void Blend1dDataConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TransferBlobArray(transfer, m_ChildCount, m_ChildThresholdArray, "m_ChildThresholdArray", 4);
}

// The five arrays carry separate counts. m_ChildCount belongs to the positions and is the one
// BlendTreeValid compares with the node's children.
template <class TransferFunction>
void Blend2dDataConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TransferBlobArray(transfer, m_ChildCount, m_ChildPositionArray, "m_ChildPositionArray", 4);
    TransferBlobArray(transfer, m_ChildMagnitudeCount, m_ChildMagnitudeArray, "m_ChildMagnitudeArray", 4);
    TransferBlobArray(transfer, m_ChildPairVectorCount, m_ChildPairVectorArray, "m_ChildPairVectorArray", 4);
    TransferBlobArray(transfer, m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray", 4);
    // Aligned to 8 where the arrays above take 4, because each neighbour list holds a block
    // pointer of its own.
    TransferBlobArray(transfer, m_ChildNeighborListCount, m_ChildNeighborListArray, "m_ChildNeighborListArray", 8);
}

template <class TransferFunction>
void BlendDirectDataConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TransferBlobArray(transfer, m_ChildCount, m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray", 4);
    TRANSFER(m_NormalizedBlendValues);
    transfer.Align();
}

// All three blend data records are transferred whatever the blend type is; the type only decides
// which one BlendTreeValid requires. Raising the version needs a matching conversion step at the
// end, as older data passes through this same function.
template <class TransferFunction>
void BlendTreeNodeConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    transfer.SetVersion(2);
    TRANSFER(m_BlendType);
    TRANSFER(m_BlendEventID);
    TRANSFER(m_BlendEventYID);
    TransferBlobArray(transfer, m_ChildCount, m_ChildIndices, "m_ChildIndices", 4);
    TRANSFER(m_Blend1dData);
    TRANSFER(m_Blend2dData);
    TRANSFER(m_BlendDirectData);
    // In states of version 2 or older this holds a clip id, which ConvertLeafInfos later replaces
    // with an index.
    TRANSFER(m_ClipID);
    TRANSFER(m_Duration);
    TRANSFER(m_CycleOffset);
    TRANSFER(m_Mirror);
    transfer.Align();
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // Version 1 kept the thresholds on the node itself.
        if (transfer.IsVersionAtMost(1))
        {
            // Data of version 1 may leave this pointer null, so a record is allocated before it is
            // dereferenced below.
            if (m_Blend1dData.IsNull())
                m_Blend1dData = CreateBlobRecord<Blend1dDataConstant>(transfer);
            Blend1dDataConstant& data = *m_Blend1dData;
            // The field name is the same one Blend1dDataConstant uses, but here it is looked up on
            // the node. Both the count and the block land in the nested record, so later code sees
            // a single form.
            TransferBlobArray(transfer, data.m_ChildCount, data.m_ChildThresholdArray, "m_ChildThresholdArray", 4);
        }
    }
}

template <class TransferFunction>
void BlendTreeConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TransferPointerArray(transfer, m_NodeCount, m_NodeArray, "m_NodeArray");
}

namespace
{
// Versions 2 and older named each blend tree node's clip by id, found through the state's leaf
// infos; the last match in leaf-info and id order gives the clip's index.
template <class TransferFunction>
void ConvertLeafInfos(TransferFunction& transfer, StateConstant& state)
{
    // The leaf infos are read into locals because the current state record does not keep them;
    // they serve only this conversion.
    uint32_t leafCount = 0;
    OffsetPtr<LeafInfoConstant> leaves;
    TransferBlobArray(transfer, leafCount, leaves, "m_LeafInfoArray", 8);
    // Without the field there is nothing to map, and the clip ids and blend tree indices stay as
    // they were read.
    if (!transfer.DidReadLastField())
        return;
    // The two arrays were parallel and shared one count. Entries the stored index array does not
    // hold name no blend tree.
    if (state.m_BlendTreeCount != leafCount)
    {
        // With stored indices 0 and 1 and three leaf infos, kept is 2 and the result is 0, 1, -1.
        // With only one leaf info, kept is 1 and the second index is dropped.
        const uint32_t kept = state.m_BlendTreeCount < leafCount ? state.m_BlendTreeCount : leafCount;
        uint32_t count = 0;
        OffsetPtr<int32_t> indices;
        // The new array is built in its own block through local count and pointer, because the
        // loop still reads the old one. The state is switched over only once every entry is
        // filled.
        BlobArrayRef<int32_t> resized(count, indices, GetBlobAllocator(transfer), 4);
        resized.resize(leafCount);
        for (uint32_t i = 0; i < leafCount; ++i)
            resized[i] = i < kept ? state.m_BlendTreeConstantIndexArray[i] : -1;
        state.m_BlendTreeCount = leafCount;
        state.m_BlendTreeConstantIndexArray = resized.data();
    }
    for (uint32_t t = 0; t < state.m_BlendTreeConstantCount; ++t)
    {
        BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[t];
        for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
        {
            BlendTreeNodeConstant& node = *tree.m_NodeArray[n];
            // The id is saved first because m_ClipID is overwritten inside the search. Comparing
            // against the field itself could match a freshly written index with a later id.
            const uint32_t stored = node.m_ClipID;
            // If leaf info 1 has offset 4 and holds the id at position 2, the node ends up with
            // clip 6. An id found in no leaf info is left unchanged.
            for (uint32_t k = 0; k < leafCount; ++k)
                for (uint32_t l = 0; l < leaves[k].m_Count; ++l)
                    if (leaves[k].m_IDArray[l] == stored)
                        node.m_ClipID = leaves[k].m_IndexOffset + l;
        }
    }
}
}

// The blend tree index array has one entry per motion set and points into the state's blend trees,
// with -1 for no tree. Version 3 is the first whose nodes store clip indices directly.
template <class TransferFunction>
void StateConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    transfer.SetVersion(3);
    TransferPointerArray(transfer, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
    TransferBlobArray(transfer, m_BlendTreeCount, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray", 4);
    TransferPointerArray(transfer, m_BlendTreeConstantCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    TRANSFER(m_NameID);
    TRANSFER(m_PathID);
    TRANSFER(m_FullPathID);
    TRANSFER(m_TagID);
    TRANSFER(m_SpeedParamID);
    TRANSFER(m_MirrorParamID);
    TRANSFER(m_CycleOffsetParamID);
    TRANSFER(m_Speed);
    TRANSFER(m_CycleOffset);
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // Version 1 had no cycle offset of its own.
        if (transfer.IsVersionAtMost(1))
            m_CycleOffset = 0.0f;
    }
    TRANSFER(m_IKOnFeet);
    TRANSFER(m_WriteDefaultValues);
    TRANSFER(m_Loop);
    TRANSFER(m_Mirror);
    transfer.Align();
    if constexpr (TransferFunction::IsConvertingRead())
    {
        // Runs last because it rewrites the index array and the blend tree nodes, which must have
        // been read by then.
        if (transfer.IsVersionAtMost(2))
            ConvertLeafInfos(transfer, *this);
    }
}

template <class TransferFunction>
void SelectorTransitionConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TRANSFER(m_Destination);
    TransferPointerArray(transfer, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
}

// Selector states are kept apart from ordinary states, and a destination reaches them through the
// encoding that DestinationValid decodes.
template <class TransferFunction>
void SelectorStateConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TransferPointerArray(transfer, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
    TRANSFER(m_FullPathID);
    TRANSFER(m_IsEntry);
    transfer.Align();
}

template <class TransferFunction>
void StateMachineConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TransferPointerArray(transfer, m_StateConstantCount, m_StateConstantArray, "m_StateConstantArray");
    TransferPointerArray(transfer, m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray,
                         "m_AnyStateTransitionConstantArray");
    TransferPointerArray(transfer, m_SelectorStateConstantCount, m_SelectorStateConstantArray, "m_SelectorStateConstantArray");
    // An index into m_StateConstantArray; it is left unchecked only when the machine has no
    // states.
    TRANSFER(m_DefaultState);
    TRANSFER(m_MotionSetCount);
}

// Layers name their state machine by index, so several layers can share one and differ only in the
// motion set they pick.
template <class TransferFunction>
void ControllerConstant::Transfer(TransferFunction& transfer)
{
    VELTRIN_SKIP_REMAP()
    TransferPointerArray(transfer, m_LayerCount, m_LayerArray, "m_LayerArray");
    TransferPointerArray(transfer, m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray");
    TRANSFER(m_Values);
    TRANSFER(m_DefaultValues);
}
#undef VELTRIN_SKIP_REMAP

// The Transfer bodies are defined in this unit alone, so each record needs its instantiations
// here. A new record type left out of the list would fail to link where another unit transfers it.
MIREL_INSTANTIATE_TRANSFERS(SkeletonMaskElement)
MIREL_INSTANTIATE_TRANSFERS(SkeletonMask)
MIREL_INSTANTIATE_TRANSFERS(LayerConstant)
MIREL_INSTANTIATE_TRANSFERS(ConditionConstant)
MIREL_INSTANTIATE_TRANSFERS(TransitionConstant)
MIREL_INSTANTIATE_TRANSFERS(LeafInfoConstant)
MIREL_INSTANTIATE_TRANSFERS(MotionNeighborList)
MIREL_INSTANTIATE_TRANSFERS(Blend1dDataConstant)
MIREL_INSTANTIATE_TRANSFERS(Blend2dDataConstant)
MIREL_INSTANTIATE_TRANSFERS(BlendDirectDataConstant)
MIREL_INSTANTIATE_TRANSFERS(BlendTreeNodeConstant)
MIREL_INSTANTIATE_TRANSFERS(BlendTreeConstant)
MIREL_INSTANTIATE_TRANSFERS(StateConstant)
MIREL_INSTANTIATE_TRANSFERS(SelectorTransitionConstant)
MIREL_INSTANTIATE_TRANSFERS(SelectorStateConstant)
MIREL_INSTANTIATE_TRANSFERS(StateMachineConstant)
MIREL_INSTANTIATE_TRANSFERS(ControllerConstant)

namespace
{
// Every element of an array of pointers is a record, and the block is there when counted.
template <class T>
bool PointersPresent(uint32_t count, const OffsetPtr<OffsetPtr<T>>& data)
{
    // A count of zero is accepted with or without a block. Once this function returns true, every
    // element below count can be dereferenced, and the callers rely on that.
    if (count != 0 && data.IsNull())
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (data[i].IsNull())
            return false;
    return true;
}

// For arrays of plain values: only the block is tested, and the elements are the caller's concern.
template <class T>
bool BlockPresent(uint32_t count, const OffsetPtr<T>& data)
{
    return count == 0 || !data.IsNull();
}

// A destination is one of three things: none, a state index below kSelectorStateEncodeKey, or a
// selector state index with that key added.
bool DestinationValid(uint32_t destination, const StateMachineConstant& machine)
{
    // Tested first, because the marker would otherwise be taken for an index and refused.
    if (destination == kNoDestination)
        return true;
    if (destination < kSelectorStateEncodeKey)
        return destination < machine.m_StateConstantCount;
    // The branch above has taken every smaller value, so the subtraction cannot wrap. With two
    // selector states, the key plus 1 is valid and the key plus 2 is not.
    return destination - kSelectorStateEncodeKey < machine.m_SelectorStateConstantCount;
}

bool ConditionsValid(uint32_t count, const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions)
{
    return PointersPresent(count, conditions);
}

// Shared by a machine's any-state transitions and the transitions of each state. On failure error
// points at a string literal, so the text stays valid after the call; on success error is not
// written.
bool TransitionsValid(uint32_t count, const OffsetPtr<OffsetPtr<TransitionConstant>>& transitions,
                      const StateMachineConstant& machine, const char*& error)
{
    if (!PointersPresent(count, transitions))
    {
        error = "a transition is missing";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant& transition = *transitions[i];
        if (!ConditionsValid(transition.m_ConditionConstantCount, transition.m_ConditionConstantArray))
        {
            error = "a transition's condition is missing";
            return false;
        }
        if (!DestinationValid(transition.m_DestinationState, machine))
        {
            error = "a transition's destination lies outside its state machine";
            return false;
        }
    }
    return true;
}

// Called only for trees whose pointer has already been tested. It checks each node's children
// first and then the data that its blend type needs.
bool BlendTreeValid(const BlendTreeConstant& tree, const char*& error)
{
    if (!PointersPresent(tree.m_NodeCount, tree.m_NodeArray))
    {
        error = "a blend tree node is missing";
        return false;
    }
    for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[n];
        if (!BlockPresent(node.m_ChildCount, node.m_ChildIndices))
        {
            error = "a blend tree node's children are missing";
            return false;
        }
        for (uint32_t c = 0; c < node.m_ChildCount; ++c)
        {
            // Child indices count within the tree's own node array: a tree of 4 nodes accepts 0 to
            // 3.
            if (node.m_ChildIndices[c] >= tree.m_NodeCount)
            {
                error = "a blend tree node's child lies outside its tree";
                return false;
            }
        }
        // A node without children has nothing to blend, so neither its blend type nor its data is
        // looked at.
        if (node.m_ChildCount == 0)
            continue;
        // The data of the node's blend type holds one entry per child.
        bool dataFits = true;
        switch (node.m_BlendType)
        {
            case kBlendTreeSimple1D:
                // The null test comes first so that the rest can dereference the record. Extra
                // entries are allowed: three children are fine with four thresholds but not with
                // two.
                dataFits = !node.m_Blend1dData.IsNull() && node.m_Blend1dData->m_ChildCount >= node.m_ChildCount &&
                           BlockPresent(node.m_Blend1dData->m_ChildCount, node.m_Blend1dData->m_ChildThresholdArray);
                break;
            case kBlendTreeSimpleDirectional2D:
            case kBlendTreeFreeformDirectional2D:
            case kBlendTreeFreeformCartesian2D:
            {
                // The three 2D types share one record. Its positions must cover the children,
                // while the other arrays have counts of their own and need only be present when
                // counted.
                const Blend2dDataConstant* data = node.m_Blend2dData.Get();
                dataFits = data != nullptr && data->m_ChildCount >= node.m_ChildCount &&
                           BlockPresent(data->m_ChildCount, data->m_ChildPositionArray) &&
                           BlockPresent(data->m_ChildMagnitudeCount, data->m_ChildMagnitudeArray) &&
                           BlockPresent(data->m_ChildPairVectorCount, data->m_ChildPairVectorArray) &&
                           BlockPresent(data->m_ChildPairAvgMagInvCount, data->m_ChildPairAvgMagInvArray) &&
                           BlockPresent(data->m_ChildNeighborListCount, data->m_ChildNeighborListArray);
                break;
            }
            case kBlendTreeDirect:
                dataFits = !node.m_BlendDirectData.IsNull() && node.m_BlendDirectData->m_ChildCount >= node.m_ChildCount &&
                           BlockPresent(node.m_BlendDirectData->m_ChildCount, node.m_BlendDirectData->m_ChildBlendEventIDArray);
                break;
            // A type outside the list is refused, since there is no data record to check it
            // against. A new blend type needs its own case here.
            default:
                error = "a blend tree node has an unknown blend type";
                return false;
        }
        if (!dataFits)
        {
            error = "a blend tree node's data is shorter than its children";
            return false;
        }
    }
    return true;
}

bool StateMachineValid(const StateMachineConstant& machine, const char*& error)
{
    // Comes first because the loops below dereference these records without testing them again.
    if (!PointersPresent(machine.m_StateConstantCount, machine.m_StateConstantArray) ||
        !PointersPresent(machine.m_SelectorStateConstantCount, machine.m_SelectorStateConstantArray))
    {
        error = "a state is missing";
        return false;
    }
    // The default state has no meaning in a machine without states, so such a machine passes with
    // any value here.
    if (machine.m_StateConstantCount != 0 && machine.m_DefaultState >= machine.m_StateConstantCount)
    {
        error = "the default state lies outside its state machine";
        return false;
    }
    if (!TransitionsValid(machine.m_AnyStateTransitionConstantCount, machine.m_AnyStateTransitionConstantArray, machine, error))
        return false;
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *machine.m_StateConstantArray[s];
        if (!TransitionsValid(state.m_TransitionConstantCount, state.m_TransitionConstantArray, machine, error))
            return false;
        if (!BlockPresent(state.m_BlendTreeCount, state.m_BlendTreeConstantIndexArray) ||
            !PointersPresent(state.m_BlendTreeConstantCount, state.m_BlendTreeConstantArray))
        {
            error = "a state's blend trees are missing";
            return false;
        }
        for (uint32_t i = 0; i < state.m_BlendTreeCount; ++i)
        {
            const int32_t index = state.m_BlendTreeConstantIndexArray[i];
            // -1 stands for no blend tree. With three trees, -1 to 2 pass; the sign is tested
            // before the cast, so a negative index is never compared as a huge unsigned number.
            if (index < -1 || (index >= 0 && uint32_t(index) >= state.m_BlendTreeConstantCount))
            {
                error = "a state's blend tree index lies outside its blend trees";
                return false;
            }
        }
        for (uint32_t t = 0; t < state.m_BlendTreeConstantCount; ++t)
            if (!BlendTreeValid(*state.m_BlendTreeConstantArray[t], error))
                return false;
    }
    // Selector transitions are a separate record type, so they get their own loop, but their
    // destinations follow the same encoding as ordinary ones.
    for (uint32_t s = 0; s < machine.m_SelectorStateConstantCount; ++s)
    {
        const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[s];
        if (!PointersPresent(selector.m_TransitionConstantCount, selector.m_TransitionConstantArray))
        {
            error = "a selector transition is missing";
            return false;
        }
        for (uint32_t t = 0; t < selector.m_TransitionConstantCount; ++t)
        {
            const SelectorTransitionConstant& transition = *selector.m_TransitionConstantArray[t];
            if (!ConditionsValid(transition.m_ConditionConstantCount, transition.m_ConditionConstantArray))
            {
                error = "a selector transition's condition is missing";
                return false;
            }
            if (!DestinationValid(transition.m_Destination, machine))
            {
                error = "a selector transition's destination lies outside its state machine";
                return false;
            }
        }
    }
    return true;
}
}

// Machines are checked before layers because the layer loop dereferences their states without
// testing them again. The controller is only read, never repaired.
bool ValidateControllerConstant(const ControllerConstant& constant, const char*& error)
{
    if (!PointersPresent(constant.m_LayerCount, constant.m_LayerArray) ||
        !PointersPresent(constant.m_StateMachineCount, constant.m_StateMachineArray))
    {
        error = "a layer or a state machine is missing";
        return false;
    }
    // The per-animator records are sized from these counts: every machine's motion sets (one per
    // layer that uses it) and the parameter values with their defaults.
    const uint32_t motionSetLimit = constant.m_LayerCount > 1 ? constant.m_LayerCount : 1;
    for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[m];
        if (!StateMachineValid(machine, error))
            return false;
        // A controller with four layers allows up to four motion sets per machine; one with no
        // layers or a single layer allows one.
        if (machine.m_MotionSetCount > motionSetLimit)
        {
            error = "a state machine has more motion sets than the controller has layers";
            return false;
        }
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const uint32_t trees = machine.m_StateConstantArray[s]->m_BlendTreeCount;
            // A state may have no blend trees at all, but otherwise it needs one entry per motion
            // set. For a machine with two motion sets, 0, 2 and 3 pass and 1 is refused.
            if (trees != 0 && trees < machine.m_MotionSetCount)
            {
                error = "a state has fewer blend trees than its state machine has motion sets";
                return false;
            }
        }
    }
    // Both records are required even when the controller has no parameters; their counts may then
    // be zero.
    if (constant.m_Values.IsNull() || constant.m_DefaultValues.IsNull())
    {
        error = "the parameter values are missing";
        return false;
    }
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        // Must precede the lookup further down, which uses this index directly.
        if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
        {
            error = "a layer's state machine lies outside the controller";
            return false;
        }
        // A layer may go without a skeleton mask; only a mask that is there has to hold its
        // counted data.
        if (!layer.m_SkeletonMask.IsNull() && !BlockPresent(layer.m_SkeletonMask->m_Count, layer.m_SkeletonMask->m_Data))
        {
            error = "a layer's skeleton mask is missing";
            return false;
        }
        // Each state picks its blend tree by the layer's motion set.
        const StateMachineConstant& machine = *constant.m_StateMachineArray[layer.m_StateMachineIndex];
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s];
            // Motion set 1 needs at least two blend tree entries in every state that has any.
            // States without blend trees are passed over.
            if (state.m_BlendTreeCount != 0 && layer.m_StateMachineMotionSetIndex >= state.m_BlendTreeCount)
            {
                error = "a layer's motion set lies outside a state's blend trees";
                return false;
            }
        }
    }
    if (!constant.m_Values.IsNull() && !ValidateValueArrayConstant(*constant.m_Values, error))
        return false;
    if (!constant.m_DefaultValues.IsNull())
    {
        const ValueArray& values = *constant.m_DefaultValues;
        // Each kind of value has its own count and block, so a kind with no entries may leave its
        // block null.
        if (!BlockPresent(values.m_BoolCount, values.m_BoolValues) || !BlockPresent(values.m_IntCount, values.m_IntValues) ||
            !BlockPresent(values.m_FloatCount, values.m_FloatValues) ||
            !BlockPresent(values.m_PositionCount, values.m_PositionValues) ||
            !BlockPresent(values.m_QuaternionCount, values.m_QuaternionValues) ||
            !BlockPresent(values.m_ScaleCount, values.m_ScaleValues))
        {
            error = "the default values are missing";
            return false;
        }
    }
    return true;
}

// Returns the validator's answer and logs a single message on refusal, naming the asset and the
// first problem found.
bool CheckControllerConstant(const ControllerConstant& constant, const char* assetName)
{
    const char* error = "";
    if (ValidateControllerConstant(constant, error))
        return true;
    // A null asset name is replaced, because passing null for %s is undefined.
    MIREL_LOG_ERROR("The animator controller '%s' cannot be used: %s.", assetName != nullptr ? assetName : "", error);
    return false;
}
} // namespace veltrin::animation
