#pragma once

// The compiled constant of an animator controller: layers, state machines, states, transitions,
// conditions, blend trees and the parameter values, one relocatable blob evaluated in place.
// Fields are in stored order; the defaults are what an empty record holds.

#include "Runtime/Veltrin/Blob.h"
#include "Runtime/Veltrin/Human/HumanPose.h"
#include "Runtime/Veltrin/ValueArray.h"

#include <cstdint>

namespace veltrin
{
namespace animation
{
#define VELTRIN_BLOB_RECORD(Name, minimum)                                                             \
    static const char* GetTypeString() { return #Name; }                                               \
    static constexpr uint64_t kMinimumStoredSize = minimum;                                            \
    template <class TransferFunction>                                                                  \
    void Transfer(TransferFunction& transfer);

enum LayerBlendingMode : int32_t
{
    kLayerBlendingModeOverride = 0,
    kLayerBlendingModeAdditive = 1,
};

enum InterruptionSource : int32_t
{
    kInterruptionSourceNone = 0,
    kInterruptionSourceSource = 1,
    kInterruptionSourceDestination = 2,
    kInterruptionSourceSourceThenDestination = 3,
    kInterruptionSourceDestinationThenSource = 4,
};

// Destinations of transitions: a state index below this, selector state k at this plus k.
constexpr uint32_t kSelectorStateEncodeKey = 30000;
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;

// What a condition tests of its parameter; the modes missing here never hold.
enum ConditionMode : uint32_t
{
    kConditionModeIf = 1,
    kConditionModeIfNot = 2,
    kConditionModeGreater = 3,
    kConditionModeLess = 4,
    kConditionModeEquals = 6,
    kConditionModeNotEqual = 7,
};

// StateMachineMemory::m_TransitionType: a plain transition, with the bits of the selectors passed.
constexpr int32_t kTransitionTypeNormal = 1;
constexpr int32_t kTransitionTypeEntry = 2;
constexpr int32_t kTransitionTypeExit = 4;

// The event mode a state machine step gives each clip it plays: bit 1 entered, bit 2 left.
constexpr int32_t kStateEventModeUnassigned = 128;
constexpr int32_t kStateEventModeEntering = 25;
constexpr int32_t kStateEventModeLeaving = 26;
constexpr int32_t kStateEventModePlaying = 28;

// The state machine messages of behaviours, as their message bits.
constexpr uint32_t kStateMachineEnterMessage = 32;
constexpr uint32_t kStateMachineExitMessage = 64;

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;
    VELTRIN_BLOB_RECORD(SkeletonMaskElement, 8)
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;
    VELTRIN_BLOB_RECORD(SkeletonMask, 4)
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    LayerBlendingMode m_LayerBlendingMode = kLayerBlendingModeOverride;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;
    VELTRIN_BLOB_RECORD(LayerConstant, 34)
};

struct ConditionConstant
{
    uint32_t m_ConditionMode = 1;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;
    VELTRIN_BLOB_RECORD(ConditionConstant, 16)
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    InterruptionSource m_InterruptionSource = kInterruptionSourceNone;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;
    VELTRIN_BLOB_RECORD(TransitionConstant, 40)
};

struct LeafInfoConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;
    VELTRIN_BLOB_RECORD(LeafInfoConstant, 8)
};

struct MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;
    VELTRIN_BLOB_RECORD(MotionNeighborList, 4)
};

struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;
    VELTRIN_BLOB_RECORD(Blend1dDataConstant, 4)
};

struct Vector2f
{
    float x = 0.0f;
    float y = 0.0f;
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr uint64_t kMinimumStoredSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
    }
};

struct Blend2dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;
    VELTRIN_BLOB_RECORD(Blend2dDataConstant, 20)
};

struct BlendDirectDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;
    VELTRIN_BLOB_RECORD(BlendDirectDataConstant, 8)
};

enum BlendTreeType : uint32_t
{
    kBlendTreeSimple1D = 0,
    kBlendTreeSimpleDirectional2D = 1,
    kBlendTreeFreeformDirectional2D = 2,
    kBlendTreeFreeformCartesian2D = 3,
    kBlendTreeDirect = 4,
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = 0;
    uint32_t m_BlendEventID = 0xFFFFFFFFu;
    uint32_t m_BlendEventYID = 0xFFFFFFFFu;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = 0xFFFFFFFFu;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;
    VELTRIN_BLOB_RECORD(BlendTreeNodeConstant, 56)
};

struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
    VELTRIN_BLOB_RECORD(BlendTreeConstant, 4)
};

struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;
    VELTRIN_BLOB_RECORD(StateConstant, 52)
};

struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    VELTRIN_BLOB_RECORD(SelectorTransitionConstant, 8)
};

struct SelectorStateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;
    VELTRIN_BLOB_RECORD(SelectorStateConstant, 12)
};

struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;
    VELTRIN_BLOB_RECORD(StateMachineConstant, 20)
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
    VELTRIN_BLOB_RECORD(ControllerConstant, 32)
};
#undef VELTRIN_BLOB_RECORD

// Checks a constant read from stored bytes once, before anything evaluates it: every record
// present, indices of state machines, states, selector states, blend trees and blend tree nodes
// inside their arrays, per-child data as long as the children, values numbered within their
// kinds. False with the reason in error; evaluation then trusts the constant.
bool ValidateControllerConstant(const ControllerConstant& constant, const char*& error);
// The same, reporting a refusal as an error naming the asset.
bool CheckControllerConstant(const ControllerConstant& constant, const char* assetName);
} // namespace animation

using animation::ControllerConstant;
} // namespace veltrin
