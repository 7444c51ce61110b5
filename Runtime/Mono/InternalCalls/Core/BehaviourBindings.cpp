/*
 * Serves scripts' calls on behaviours: the enabled flag, method calls by name after a delay,
 * coroutines and the GUI layout flag. Each function resolves the managed receiver to its native
 * object, converts names to UTF-8 and booleans to or from int32_t, and hands over to the behaviour
 * or to the delayed-call and coroutine functions. Receivers are resolved either by the generated
 * accessors or, for coroutine calls that must check an argument first, by CoroutineReceiver. No
 * state is kept here.
 */
#include "Runtime/Mono/InternalCalls/Core/BehaviourBindings.h"

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptComponents/Coroutine.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <string>

// These lines supply ScriptingObjectToBehaviour and ScriptingObjectToMonoBehaviour, which take the
// address of the managed reference, hence the &self in the calls below.
MIREL_DEFINE_SCRIPTING_ACCESSOR(Behaviour)
MIREL_DEFINE_SCRIPTING_ACCESSOR(MonoBehaviour)

namespace
{
// The caller of CoroutineReceiver passes the text that fits its action, start or stop.
constexpr const char* kStartRefused = "Coroutines can only be started from a MonoBehaviour";
constexpr const char* kStopRefused = "Coroutines can only be stopped on a MonoBehaviour";

// The checks of the coroutine calls that take an enumerator or a coroutine, in their order: the
// argument, then the receiver, then the receiver's class.
MonoBehaviour& CoroutineReceiver(ManagedObject* self, const void* argument, const char* refusal)
{
    // With both a null argument and a destroyed receiver, the argument is the one reported.
    RaiseIfNullArgument(argument);
    // Resolved as a plain Object, because the class is not known until the checks below have
    // passed.
    Object* native = ScriptingObjectToObject(&self);
    // Both halves of the receiver are tested: its managed class must derive from the script class,
    // and its native object must be a MonoBehaviour, which the cast at the end relies on. If the
    // common class table has no such class, every receiver is refused.
    RuntimeClass* monoBehaviour = GetCommonScriptingClasses().monoBehaviour;
    if (monoBehaviour == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(self), monoBehaviour) ||
        !IsDerivedFrom(*native, MonoBehaviour::kClassID))
        RaiseArgumentException("%s", refusal);
    return static_cast<MonoBehaviour&>(*native);
}

// --- Behaviour ---

int32_t Behaviour_get_enabled(ManagedObject* self)
{
    return BoolToScriptingBool(ScriptingObjectToBehaviour(&self)->GetEnabled());
}

void Behaviour_set_enabled(ManagedObject* self, int32_t enabled)
{
    ScriptingObjectToBehaviour(&self)->SetEnabled(ScriptingBoolToBool(enabled));
}

// Reads the registration with the managers, not the enabled flag, so a behaviour that is enabled
// but not registered gives false.
int32_t Behaviour_get_isActiveAndEnabled(ManagedObject* self)
{
    return BoolToScriptingBool(ScriptingObjectToBehaviour(&self)->IsAddedToManager());
}

// --- Delayed calls ---

void MonoBehaviour_Invoke(ManagedObject* self, ManagedString* methodName, float time)
{
    // The receiver is resolved before the name is converted, so a bad receiver raises first.
    MonoBehaviour* behaviour = ScriptingObjectToMonoBehaviour(&self);
    const std::string name = ScriptingStringToUTF8(&methodName);
    // The last argument is the repeat rate, and 0 stands for a single call: a script's Invoke with
    // a time of 2 passes 2 and 0, while InvokeRepeating with 2 and 0.5 passes both on.
    InvokeDelayed(*behaviour, name.c_str(), time, 0.0f);
}

// Time and rate go on unchecked. A rate of 0 makes the same native call as Invoke.
void MonoBehaviour_InvokeRepeating(ManagedObject* self, ManagedString* methodName, float time, float repeatRate)
{
    MonoBehaviour* behaviour = ScriptingObjectToMonoBehaviour(&self);
    const std::string name = ScriptingStringToUTF8(&methodName);
    InvokeDelayed(*behaviour, name.c_str(), time, repeatRate);
}

void MonoBehaviour_CancelInvoke(ManagedObject* self, ManagedString* methodName)
{
    MonoBehaviour* behaviour = ScriptingObjectToMonoBehaviour(&self);
    const std::string name = ScriptingStringToUTF8(&methodName);
    CancelInvoke(*behaviour, name.c_str());
}

void MonoBehaviour_Internal_CancelInvokeAll(ManagedObject* self)
{
    CancelInvokeAll(*ScriptingObjectToMonoBehaviour(&self));
}

// Asks about one method name; the All form below asks about the behaviour as a whole.
int32_t MonoBehaviour_IsInvoking(ManagedObject* self, ManagedString* methodName)
{
    MonoBehaviour* behaviour = ScriptingObjectToMonoBehaviour(&self);
    const std::string name = ScriptingStringToUTF8(&methodName);
    return BoolToScriptingBool(IsInvokingName(*behaviour, name.c_str()));
}

int32_t MonoBehaviour_Internal_IsInvokingAll(ManagedObject* self)
{
    return BoolToScriptingBool(IsInvoking(*ScriptingObjectToMonoBehaviour(&self)));
}

// --- Coroutines ---

ManagedObject* MonoBehaviour_StartCoroutine_Auto(ManagedObject* self, ManagedObject* routine)
{
    // The enumerator is passed twice: first to be checked for null, then to be started.
    return StartCoroutineWithEnumerator(CoroutineReceiver(self, routine, kStartRefused), routine);
}

ManagedObject* MonoBehaviour_StartCoroutine(ManagedObject* self, ManagedString* methodName, ManagedObject* value)
{
    // A null name is refused here, before the conversion. The value is not checked, so a null one
    // goes on to the coroutine function as it is.
    MonoBehaviour& behaviour = CoroutineReceiver(self, methodName, kStartRefused);
    const std::string name = ScriptingStringToUTF8(&methodName);
    return StartCoroutineByName(behaviour, name.c_str(), value);
}

void MonoBehaviour_StopCoroutine(ManagedObject* self, ManagedString* methodName)
{
    // Stopping by name uses the plain accessor, so unlike starting by name it does not check the
    // name for null or raise the refusal text.
    MonoBehaviour* behaviour = ScriptingObjectToMonoBehaviour(&self);
    const std::string name = ScriptingStringToUTF8(&methodName);
    StopCoroutineByName(*behaviour, name.c_str());
}

void MonoBehaviour_StopCoroutineViaEnumerator_Auto(ManagedObject* self, ManagedObject* routine)
{
    StopCoroutineByEnumerator(CoroutineReceiver(self, routine, kStopRefused), routine);
}

// A managed coroutine whose record is gone counts as null.
void MonoBehaviour_StopCoroutine_Auto(ManagedObject* self, ManagedObject* routine)
{
    // The lookup has to come first, because its result, not the managed object, is the argument
    // CoroutineReceiver tests. A null record therefore raises there and never reaches
    // StopCoroutineByRecord.
    Coroutine* record = CoroutineFromManaged(routine);
    StopCoroutineByRecord(CoroutineReceiver(self, record, kStopRefused), record);
}

void MonoBehaviour_StopAllCoroutines(ManagedObject* self)
{
    StopAllCoroutines(*ScriptingObjectToMonoBehaviour(&self));
}

int32_t MonoBehaviour_get_useGUILayout(ManagedObject* self)
{
    return BoolToScriptingBool(ScriptingObjectToMonoBehaviour(&self)->GetUseGUILayout());
}

void MonoBehaviour_set_useGUILayout(ManagedObject* self, int32_t use)
{
    ScriptingObjectToMonoBehaviour(&self)->SetUseGUILayout(ScriptingBoolToBool(use));
}
} // namespace

void RegisterBehaviourBindings()
{
    RegisterInternalCall("MirelEngine.Behaviour::get_enabled", &Behaviour_get_enabled);
    RegisterInternalCall("MirelEngine.Behaviour::set_enabled", &Behaviour_set_enabled);
    RegisterInternalCall("MirelEngine.Behaviour::get_isActiveAndEnabled", &Behaviour_get_isActiveAndEnabled);

    // The names, including endings such as _Auto and prefixes such as Internal_, are the managed
    // methods' own. Renaming a C++ function is harmless, but changing a string here breaks the
    // binding.
    RegisterInternalCall("MirelEngine.MonoBehaviour::Invoke", &MonoBehaviour_Invoke);
    RegisterInternalCall("MirelEngine.MonoBehaviour::InvokeRepeating", &MonoBehaviour_InvokeRepeating);
    RegisterInternalCall("MirelEngine.MonoBehaviour::CancelInvoke", &MonoBehaviour_CancelInvoke);
    RegisterInternalCall("MirelEngine.MonoBehaviour::Internal_CancelInvokeAll", &MonoBehaviour_Internal_CancelInvokeAll);
    RegisterInternalCall("MirelEngine.MonoBehaviour::IsInvoking", &MonoBehaviour_IsInvoking);
    RegisterInternalCall("MirelEngine.MonoBehaviour::Internal_IsInvokingAll", &MonoBehaviour_Internal_IsInvokingAll);
    RegisterInternalCall("MirelEngine.MonoBehaviour::StartCoroutine_Auto", &MonoBehaviour_StartCoroutine_Auto);
    RegisterInternalCall("MirelEngine.MonoBehaviour::StartCoroutine", &MonoBehaviour_StartCoroutine);
    RegisterInternalCall("MirelEngine.MonoBehaviour::StopCoroutine", &MonoBehaviour_StopCoroutine);
    RegisterInternalCall("MirelEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto",
                         &MonoBehaviour_StopCoroutineViaEnumerator_Auto);
    RegisterInternalCall("MirelEngine.MonoBehaviour::StopCoroutine_Auto", &MonoBehaviour_StopCoroutine_Auto);
    RegisterInternalCall("MirelEngine.MonoBehaviour::StopAllCoroutines", &MonoBehaviour_StopAllCoroutines);
    RegisterInternalCall("MirelEngine.MonoBehaviour::get_useGUILayout", &MonoBehaviour_get_useGUILayout);
    RegisterInternalCall("MirelEngine.MonoBehaviour::set_useGUILayout", &MonoBehaviour_set_useGUILayout);
}
