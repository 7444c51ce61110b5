#pragma once

// The per-animator records of a controller: its memory (every state machine's memory, the layer
// weights, the parameter values and two flags; kept between evaluations and recorded as one
// relocatable image), its workspace (scratch reused by every evaluation) and its input (speed and
// one goto request per layer). All belong to one controller playable and come from its allocator;
// they are created from a constant that passed ValidateControllerConstant, whose counts they take
// as they stand.

#include "Runtime/Veltrin/ControllerConstant.h"
#include "Runtime/Veltrin/StateMachine.h"
#include "Runtime/Veltrin/ValueArray.h"

#include <cstdint>

class FieldRenames;

namespace veltrin::animation
{
struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    // 0 never evaluated, 1 the first evaluation, 2 later; never back to 0.
    int32_t m_FirstEval = 0;
    bool m_InPlayback = false;
};

struct ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspaces = nullptr;
    StateMachineOutput** m_StateMachineOutputs = nullptr;
    // One per bool or trigger value; null when there are none.
    uint8_t* m_TriggerResetFlags = nullptr;
    uint32_t m_StateMachineCount = 0;
    // As many as the largest motion-set count of the machines; null for none.
    float* m_MotionSetWeights = nullptr;
    bool m_IKOnFeet = false;
};

struct ControllerInput
{
    float m_Speed = 1.0f;
    // One per layer; null without layers.
    GotoStateInfo* m_GotoStateInfos = nullptr;
};

// Each null when the allocator is exhausted (what was made is released again).
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);
ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator);

// The number of bool and trigger values of the constant: the trigger-reset flags' count.
uint32_t CountTriggerResetFlags(const ControllerConstant& constant);

// The older field names of the stored controller constant, into a set or the global one (once,
// from the animator's class set-up).
void AddControllerConstantRenames(FieldRenames& renames);
void RegisterControllerConstantRenames();

// Releases a controller constant built at run time whose records the caller has already released:
// the layer and state machine pointer blocks (when present), then the record. Null does nothing.
void DestroyControllerConstantRoot(ControllerConstant* constant, memory::Allocator& allocator);
void FreeIfNotNull(void* pointer, memory::Allocator& allocator);
} // namespace veltrin::animation
