#pragma once

// The per-animator records of one state machine of a controller: its memory between steps, its
// output and its workspace, and the goto request a layer hands to it. Created from the controller
// playable's allocator with the controller's records (ControllerMemory.h) and released with them.

#include "Runtime/Veltrin/BlendTree.h"
#include "Runtime/Veltrin/Blob.h"
#include "Runtime/Veltrin/ControllerConstant.h"

#include <cstdint>

namespace veltrin::animation
{
struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    int32_t m_CurrentStateIndex = 0;
    int32_t m_NextStateIndex = 0;
    int32_t m_ExitStateIndex = 0;
    // -1: none.
    int32_t m_TransitionIndex = -1;
    // -1: the any-state list.
    int32_t m_TransitionSourceStateIndex = -1;
    int32_t m_TransitionType = 1;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    // The previous step completed a transition; not part of the image.
    bool m_PromotePending = false;
};

// One layer's goto request; a state id of 0 is no request.
struct GotoStateInfo
{
    uint32_t m_StateID = 0;
    float m_NormalizedTimeOffset = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_NormalizedTransitionTime = 0.0f;
    float m_TimeOverflow = 0.0f;
    bool m_FixedDuration = false;
};
static_assert(sizeof(GotoStateInfo) == 24);

struct StateMachineOutput
{
    bool m_IKOnFeet = false;
    int32_t m_CurrentStateEventMode = 128;
    int32_t m_NextStateEventMode = 128;
    // The motion-set mixer playables, set by the caller.
    void* m_MotionSetMixers = nullptr;
    bool m_Interrupted = false;
};

struct StateMachineWorkspace
{
    BlendTreeWorkspaceSet* m_BlendTreeWorkspaceSet = nullptr;
    // Both set by the caller before each evaluation.
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    uint8_t* m_TriggerResetFlags = nullptr;
};

// The state's blend tree for a motion set; null when its index is -1 or the motion set has none.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet);

// Each null when the allocator is exhausted.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxNodeCount,
                                                   memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
} // namespace veltrin::animation
