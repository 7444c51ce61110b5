#pragma once

#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Animation/AnimatorControllerPlayable.h"
#include "ScriptAPI/Assets/ScriptableObject.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"

// MirelEngine.StateMachineBehaviour: the base of scripts that an animator's state machine tells of
// its state events. The animation module finds a hook by name on the script's class and its bases
// below this one, so the empty hooks here are never called: a script declares the ones it needs.
// A state's hooks take the animator, the state's information and the layer, and in their long
// form the controller playable last; a state machine's hooks take the animator and the machine's
// full path hash, and in their long form the playable. Main thread.
namespace MirelEngine
{

// On a behaviour class: every animator uses the controller's behaviour itself instead of a copy of
// its own.
class SharedBetweenAnimatorsAttribute final : public System::Attribute
{
    MIREL_CLASS(SharedBetweenAnimatorsAttribute, System::Attribute, "MirelEngine", "SharedBetweenAnimatorsAttribute")
};

class StateMachineBehaviour : public ScriptableObject
{
    // Constructed as a scriptable object: the engine makes the native object.
    MIREL_CLASS(StateMachineBehaviour, ScriptableObject, "MirelEngine", "StateMachineBehaviour")

    using Playable = Experimental::Director::AnimatorControllerPlayable;

    virtual void OnStateEnter(Ref<Animator>, AnimatorStateInfo, int32_t /*layerIndex*/) {}
    virtual void OnStateEnter(Ref<Animator>, AnimatorStateInfo, int32_t, Ref<Playable>) {}
    virtual void OnStateExit(Ref<Animator>, AnimatorStateInfo, int32_t) {}
    virtual void OnStateExit(Ref<Animator>, AnimatorStateInfo, int32_t, Ref<Playable>) {}
    virtual void OnStateUpdate(Ref<Animator>, AnimatorStateInfo, int32_t) {}
    virtual void OnStateUpdate(Ref<Animator>, AnimatorStateInfo, int32_t, Ref<Playable>) {}
    virtual void OnStateMove(Ref<Animator>, AnimatorStateInfo, int32_t) {}
    virtual void OnStateMove(Ref<Animator>, AnimatorStateInfo, int32_t, Ref<Playable>) {}
    virtual void OnStateIK(Ref<Animator>, AnimatorStateInfo, int32_t) {}
    virtual void OnStateIK(Ref<Animator>, AnimatorStateInfo, int32_t, Ref<Playable>) {}
    virtual void OnStateMachineEnter(Ref<Animator>, int32_t /*stateMachinePathHash*/) {}
    virtual void OnStateMachineEnter(Ref<Animator>, int32_t, Ref<Playable>) {}
    virtual void OnStateMachineExit(Ref<Animator>, int32_t) {}
    virtual void OnStateMachineExit(Ref<Animator>, int32_t, Ref<Playable>) {}

private:
    using Self = StateMachineBehaviour;
    using State = void (Self::*)(Ref<Animator>, AnimatorStateInfo, int32_t);
    using StateLong = void (Self::*)(Ref<Animator>, AnimatorStateInfo, int32_t, Ref<Playable>);
    using Machine = void (Self::*)(Ref<Animator>, int32_t);
    using MachineLong = void (Self::*)(Ref<Animator>, int32_t, Ref<Playable>);

public:
    MIREL_METHOD_SIG(OnStateEnter, State)
    MIREL_METHOD_SIG(OnStateEnter, StateLong)
    MIREL_METHOD_SIG(OnStateExit, State)
    MIREL_METHOD_SIG(OnStateExit, StateLong)
    MIREL_METHOD_SIG(OnStateUpdate, State)
    MIREL_METHOD_SIG(OnStateUpdate, StateLong)
    MIREL_METHOD_SIG(OnStateMove, State)
    MIREL_METHOD_SIG(OnStateMove, StateLong)
    MIREL_METHOD_SIG(OnStateIK, State)
    MIREL_METHOD_SIG(OnStateIK, StateLong)
    MIREL_METHOD_SIG(OnStateMachineEnter, Machine)
    MIREL_METHOD_SIG(OnStateMachineEnter, MachineLong)
    MIREL_METHOD_SIG(OnStateMachineExit, Machine)
    MIREL_METHOD_SIG(OnStateMachineExit, MachineLong)
};

} // namespace MirelEngine
