/*
 * Holds the one process-wide function that carries clip events to scripts; with none installed,
 * firing an event short-circuits to false before any call, so the event is dropped.
 */
#include "Runtime/Animation/AnimationEvents.h"

namespace
{
AnimationEventFunction g_EventFunction = nullptr;
} // namespace

void SetAnimationEventFunction(AnimationEventFunction function)
{
    g_EventFunction = function;
}

AnimationEventFunction GetAnimationEventFunction()
{
    return g_EventFunction;
}

bool FireAnimationEvent(const AnimationEvent& event, Component& receiver, AnimationState* legacyState,
                        const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo)
{
    return g_EventFunction != nullptr && g_EventFunction(event, receiver, legacyState, stateInfo, clipInfo);
}
