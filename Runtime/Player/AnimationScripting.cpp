#include "Runtime/Player/AnimationScripting.h"

#include "Runtime/Animation/Playables/AnimatorControllerPlayable.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DuplicateObject.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Mono/Subsystems/AnimationScriptingClasses.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
static_assert(kScriptFirstAnimationSlot + kStateMachineBehaviourMessageCount <= kScriptFixedSlotCount,
              "the state-machine hooks fit the animation slots");
// The first five hooks are a state's, the last two a state machine's.
constexpr int kStateHookCount = 5;

// The hooks' parameter classes, read from the animation table on each use and never kept here, so
// that they follow a reload of the managed code.
RuntimeClass* AnimatorClass()
{
    return GetAnimationScriptingClasses().animator;
}

RuntimeClass* StateInfoClass()
{
    return GetAnimationScriptingClasses().animatorStateInfo;
}

RuntimeClass* PlayableClass()
{
    return GetAnimationScriptingClasses().animatorControllerPlayable;
}

RuntimeClass* IntClass()
{
    return ScriptingGetCoreClasses().int32;
}

// A hook is looked for in the script's own classes only: the behaviour base's empty hooks, and
// anything above it, are no handler.
bool DeclaredBelowBehaviourBase(MonoScriptCache::MethodRecord* method)
{
    RuntimeClass* base = FindClassInAssemblies("MirelEngine", "StateMachineBehaviour");
    RuntimeClass* declaring = ScriptingMethodGetClass(method);
    return base == nullptr || declaring == nullptr || !ScriptingClassIsDerivedFrom(base, declaring);
}

// A state's hook takes (Animator, AnimatorStateInfo, int) or the same with the controller playable
// last; a hook of any other parameter count is taken as it is and its call decides.
MonoScriptCache::MethodRecord* CheckStateHook(MonoScriptCache::MethodRecord* method, RuntimeClass* klass, Object* owner)
{
    if (!DeclaredBelowBehaviourBase(method))
        return nullptr;
    switch (ScriptingMethodGetParameterCount(method))
    {
    case 3: return CheckMethodParameters(method, klass, AnimatorClass(), StateInfoClass(), IntClass(), owner) ? method : nullptr;
    case 4:
        return CheckMethodParameters(method, klass, AnimatorClass(), StateInfoClass(), IntClass(), PlayableClass(), owner)
                   ? method
                   : nullptr;
    default: return method;
    }
}

// A state machine's hook takes (Animator, int) or the same with the controller playable last.
MonoScriptCache::MethodRecord* CheckMachineHook(MonoScriptCache::MethodRecord* method, RuntimeClass* klass, Object* owner)
{
    if (!DeclaredBelowBehaviourBase(method))
        return nullptr;
    switch (ScriptingMethodGetParameterCount(method))
    {
    case 2: return CheckMethodParameters(method, klass, AnimatorClass(), IntClass(), owner) ? method : nullptr;
    case 3: return CheckMethodParameters(method, klass, AnimatorClass(), IntClass(), PlayableClass(), owner) ? method : nullptr;
    default: return method;
    }
}

// One argument of a hook: the value's class, and where it lives (a value type's address, or the
// object itself).
struct HookArgument
{
    RuntimeClass* klass;
    bool isValue;
    void* value;
};

// Whether the method can take the leading arguments, one per parameter: a value only into a
// parameter of its own class, an object into one of its class or a base (null into any class).
// The invokers read arguments as the parameters declare them, so anything else is never passed.
bool TakesLeadingArguments(MonoScriptCache::MethodRecord* method, const HookArgument* arguments, int count)
{
    const int parameters = ScriptingMethodGetParameterCount(method);
    if (parameters > count)
        return false;
    for (int i = 0; i < parameters; ++i)
    {
        RuntimeClass* declared = ScriptingClassFromType(ScriptingMethodGetParameterType(method, i));
        const HookArgument& argument = arguments[i];
        if (declared == nullptr)
            return false;
        if (argument.isValue)
        {
            if (declared != argument.klass)
                return false;
        }
        else if (ScriptingClassIsValueType(declared) ||
                 (argument.value != nullptr && !ScriptingClassIsSubclassOf(argument.klass, declared)))
            return false;
    }
    return true;
}

// The managed object a hook receives for an engine object; null for none.
ManagedObject* TwinOf(Object* object)
{
    return object != nullptr ? ObjectToScriptingObject(object) : nullptr;
}

// The controller node's twin, made on the first long-form hook and kept by the node until it is
// released; null when the scripts have no controller playable class.
ManagedObject* PlayableTwinOf(AnimatorControllerPlayable* playable)
{
    return playable != nullptr ? static_cast<ManagedObject*>(playable->GetOrCreateEngineOwnedTwin(PlayableClass()))
                               : nullptr;
}

// The scripting side of the controllers' behaviours: copies, readiness, hook lookup and calls.
class StateMachineBehaviourScripting final : public IStateMachineBehaviourScripting
{
public:
    bool IsPerAnimatorBehaviour(Object& behaviour) override
    {
        if (!IsDerivedFrom(behaviour, MonoBehaviour::kClassID))
            return false;
        RuntimeClass* klass = static_cast<MonoBehaviour&>(behaviour).GetClass();
        if (klass == nullptr)
            return false;
        RuntimeClass* shared = GetCommonScriptingClasses().sharedBetweenAnimatorsAttribute;
        return shared == nullptr || !ScriptingClassHasAttribute(klass, shared);
    }

    Object* CloneBehaviour(Object& behaviour) override
    {
        Object* copy = DuplicateObject(behaviour);
        if (copy == nullptr || !IsDerivedFrom(*copy, MonoBehaviour::kClassID))
            return nullptr;
        // A behaviour made from its class alone has no script asset for the duplicate to follow.
        auto& script = static_cast<MonoBehaviour&>(*copy);
        if (script.GetClass() == nullptr && IsDerivedFrom(behaviour, MonoBehaviour::kClassID))
            script.CopyScriptFrom(static_cast<MonoBehaviour&>(behaviour));
        return copy;
    }

    bool IsBehaviourReady(Object& behaviour) override
    {
        if (!IsDerivedFrom(behaviour, MonoBehaviour::kClassID))
            return false;
        const auto& script = static_cast<const MonoBehaviour&>(behaviour);
        return script.GetInstance() != nullptr && script.GetEnabled() && script.MayCallScript();
    }

    void* FindMessageMethod(Object& behaviour, int32_t cacheIndex, int32_t& parameterCount) override
    {
        if (!IsDerivedFrom(behaviour, MonoBehaviour::kClassID) || cacheIndex < kScriptFirstAnimationSlot ||
            cacheIndex >= kScriptFirstAnimationSlot + kStateMachineBehaviourMessageCount)
            return nullptr;
        MonoScriptCache::MethodRecord* method = static_cast<MonoBehaviour&>(behaviour).GetMethod(cacheIndex);
        if (method != nullptr)
            parameterCount = ScriptingMethodGetParameterCount(method);
        return method;
    }

    bool InvokeStateMessage(void* method, Object& behaviour, Object* animator, const AnimatorStateInfo& state,
                            int32_t layer, AnimatorControllerPlayable* playable) override
    {
        AnimatorStateInfo info = state;
        int32_t layerIndex = layer;
        const HookArgument arguments[] = {
            {AnimatorClass(), false, TwinOf(animator)},
            {StateInfoClass(), true, &info},
            {IntClass(), true, &layerIndex},
            {PlayableClass(), false, PlayableTwinOf(playable)},
        };
        return Invoke(method, behaviour, arguments, playable != nullptr ? 4 : 3);
    }

    bool InvokeStateMachineMessage(void* method, Object& behaviour, Object* animator, int32_t fullPathHash,
                                   AnimatorControllerPlayable* playable) override
    {
        int32_t hash = fullPathHash;
        const HookArgument arguments[] = {
            {AnimatorClass(), false, TwinOf(animator)},
            {IntClass(), true, &hash},
            {PlayableClass(), false, PlayableTwinOf(playable)},
        };
        return Invoke(method, behaviour, arguments, playable != nullptr ? 3 : 2);
    }

private:
    static bool Invoke(void* hook, Object& behaviour, const HookArgument* arguments, int count)
    {
        auto* method = static_cast<MonoScriptCache::MethodRecord*>(hook);
        auto& script = static_cast<MonoBehaviour&>(behaviour);
        if (!TakesLeadingArguments(method, arguments, count))
        {
            const core::string text =
                FormatString("%s of class %s cannot take the arguments of its message; it is not called.",
                             ScriptingMethodGetName(method), script.GetScriptClassDisplayName().c_str());
            LogMessageOnce(text.c_str(), kLogScriptingWarning, script.GetInstanceID());
            return false;
        }
        ScriptingInvocation invocation(method, script.GetInstance());
        invocation.instanceID = script.GetInstanceID();
        const int parameters = ScriptingMethodGetParameterCount(method);
        for (int i = 0; i < parameters; ++i)
        {
            if (arguments[i].isValue)
                invocation.arguments.AddStruct(arguments[i].value);
            else
                invocation.arguments.AddObject(static_cast<ManagedObject*>(arguments[i].value));
        }
        ManagedObject* exception = nullptr;
        invocation.Invoke(&exception);
        return exception == nullptr;
    }
};

StateMachineBehaviourScripting s_BehaviourScripting;

void EnterHooks(void*)
{
    for (int i = 0; i < kStateMachineBehaviourMessageCount; ++i)
        RegisterScriptMethodSlot(kScriptFirstAnimationSlot + i, i < kStateHookCount ? &CheckStateHook : &CheckMachineHook,
                                 kStateMachineBehaviourMessages[i]);
    SetStateMachineBehaviourScripting(&s_BehaviourScripting);
}

void ClearHooks(void*)
{
    if (GetStateMachineBehaviourScripting() == &s_BehaviourScripting)
        SetStateMachineBehaviourScripting(nullptr);
    for (int i = 0; i < kStateMachineBehaviourMessageCount; ++i)
        RegisterScriptMethodSlot(kScriptFirstAnimationSlot + i, nullptr, nullptr);
}
} // namespace

void RegisterAnimationScriptingModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&EnterHooks, &ClearHooks, 0, nullptr);
}
