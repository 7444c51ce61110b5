#include "Runtime/Player/AnimationScripting.h"

#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Mono/MonoScriptCache.h"

namespace
{
static_assert(kScriptFirstAnimationSlot + kStateMachineBehaviourMessageCount <= kScriptFixedSlotCount,
              "the state-machine hooks fit the animation slots");

// The hooks take the animator's arguments, so the parameterless rule of the other fixed slots
// does not apply; the animation module passes each variant its own arguments.
MonoScriptCache::MethodRecord* TakeHook(MonoScriptCache::MethodRecord* method, Mirel::ScriptRuntime::RuntimeClass*,
                                        Object*)
{
    return method;
}

void EnterHooks(void*)
{
    for (int i = 0; i < kStateMachineBehaviourMessageCount; ++i)
        RegisterScriptMethodSlot(kScriptFirstAnimationSlot + i, &TakeHook, kStateMachineBehaviourMessages[i]);
}

void ClearHooks(void*)
{
    for (int i = 0; i < kStateMachineBehaviourMessageCount; ++i)
        RegisterScriptMethodSlot(kScriptFirstAnimationSlot + i, nullptr, nullptr);
}
} // namespace

void RegisterAnimationScriptingModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&EnterHooks, &ClearHooks, 0, nullptr);
}
