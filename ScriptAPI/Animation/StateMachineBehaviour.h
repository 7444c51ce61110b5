#pragma once

#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Assets/ScriptableObject.h"

// MirelEngine.StateMachineBehaviour: the base of scripts that an animator's state machine tells of
// its state events. The animation module finds the hooks by name on the script's class when the
// record of the class is built and calls them with the animator, the state's name hash (a state
// machine's path hash for the machine hooks) and the layer; the short forms leave out the hash.
// Every hook here does nothing: a script overrides the ones it needs. Main thread.
namespace MirelEngine
{

class StateMachineBehaviour : public ScriptableObject
{
    // Constructed as a scriptable object: the engine makes the native object.
    MIREL_CLASS(StateMachineBehaviour, ScriptableObject, "MirelEngine", "StateMachineBehaviour")

    virtual void OnStateEnter(Ref<Animator>, int32_t /*stateNameHash*/, int32_t /*layerIndex*/) {}
    virtual void OnStateEnter(Ref<Animator>, int32_t /*layerIndex*/) {}
    virtual void OnStateExit(Ref<Animator>, int32_t, int32_t) {}
    virtual void OnStateExit(Ref<Animator>, int32_t) {}
    virtual void OnStateUpdate(Ref<Animator>, int32_t, int32_t) {}
    virtual void OnStateUpdate(Ref<Animator>, int32_t) {}
    virtual void OnStateMove(Ref<Animator>, int32_t, int32_t) {}
    virtual void OnStateMove(Ref<Animator>, int32_t) {}
    virtual void OnStateIK(Ref<Animator>, int32_t, int32_t) {}
    virtual void OnStateIK(Ref<Animator>, int32_t) {}
    virtual void OnStateMachineEnter(Ref<Animator>, int32_t /*stateMachinePathHash*/, int32_t /*layerIndex*/) {}
    virtual void OnStateMachineEnter(Ref<Animator>, int32_t /*stateMachinePathHash*/) {}
    virtual void OnStateMachineExit(Ref<Animator>, int32_t, int32_t) {}
    virtual void OnStateMachineExit(Ref<Animator>, int32_t) {}

private:
    using Self = StateMachineBehaviour;
    using Full = void (Self::*)(Ref<Animator>, int32_t, int32_t);
    using Short = void (Self::*)(Ref<Animator>, int32_t);

public:
    MIREL_METHOD_SIG(OnStateEnter, Full)
    MIREL_METHOD_SIG(OnStateEnter, Short)
    MIREL_METHOD_SIG(OnStateExit, Full)
    MIREL_METHOD_SIG(OnStateExit, Short)
    MIREL_METHOD_SIG(OnStateUpdate, Full)
    MIREL_METHOD_SIG(OnStateUpdate, Short)
    MIREL_METHOD_SIG(OnStateMove, Full)
    MIREL_METHOD_SIG(OnStateMove, Short)
    MIREL_METHOD_SIG(OnStateIK, Full)
    MIREL_METHOD_SIG(OnStateIK, Short)
    MIREL_METHOD_SIG(OnStateMachineEnter, Full)
    MIREL_METHOD_SIG(OnStateMachineEnter, Short)
    MIREL_METHOD_SIG(OnStateMachineExit, Full)
    MIREL_METHOD_SIG(OnStateMachineExit, Short)
};

} // namespace MirelEngine
