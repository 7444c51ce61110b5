/*
 * Connects managed Animation, AnimationState and AnimationClip objects to their native
 * counterparts, and delivers animation events to scripts. RegisterAnimationBindings enters the
 * accessors by name and gives the animation code two function pointers, one for firing events and
 * one for releasing a state's twin. A state's managed twin is made on request and its handle is
 * kept in the state, so both sides have to be cleared together. An event goes to each script on
 * the receiver's game object that has a method of the event's name, with an argument chosen by the
 * type of the method's parameter.
 */
#include "Runtime/Mono/InternalCalls/Animation/AnimationBindings.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Mono/Subsystems/AnimationScriptingClasses.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptComponents/Coroutine.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
namespace rt = Mirel::ScriptRuntime;

// The accessors below use the result with no null test: they rely on the conversion raising for a
// null or destroyed object.
Animation* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<Animation>(&self);
}

// Reads the native pointer stored in the twin. ReleaseTwin sets that pointer to null, and the
// message passed here is for a script that still holds the twin afterwards.
AnimationState* StateOf(ManagedObject* self)
{
    return GetPointerHolderNative<AnimationState>(&self, kPointerHolderReleasedMessage);
}

// The state's twin, made (and held by a strong handle) on the first request; null when the
// scripts have no AnimationState class.
ManagedObject* TwinOf(AnimationState* state)
{
    if (state == nullptr)
        return nullptr;
    // Zero means that no twin was made yet. With a handle present, the script gets the same
    // managed object for the same state each time.
    if (state->GetTwinHandle() != 0)
        return ScriptingGCHandleGetTarget(ScriptingGCHandle(state->GetTwinHandle()));
    RuntimeClass* klass = GetAnimationScriptingClasses().animationState;
    if (klass == nullptr)
        return nullptr;
    ManagedObject* twin = ScriptingObjectNew(klass);
    SetPointerHolderField(twin, state);
    // The state stores the handle as a plain integer; it has to come back through ReleaseTwin, or
    // the twin stays alive for good.
    state->SetTwinHandle(uint64_t(ScriptingGCHandleNew(twin)));
    return twin;
}

// Runs through the pointer set by SetAnimationStateTwinRelease and takes the handle that TwinOf
// stored.
void ReleaseTwin(uint64_t handle)
{
    // After the script runtime stopped there is no twin left to clear.
    if (!rt::RuntimeApiIsInitialized())
        return;
    const ScriptingGCHandle gcHandle = ScriptingGCHandle(handle);
    // A script may still hold the twin after its state is gone. Clearing the native pointer keeps
    // it from reaching the old state, and this must happen while the handle can still give the
    // target.
    if (ManagedObject* twin = ScriptingGCHandleGetTarget(gcHandle))
        SetPointerHolderField(twin, nullptr);
    ScriptingGCHandleFree(gcHandle);
}

// A null or destroyed clip raises before the animation is touched.
AnimationClip* ClipArgument(ManagedObject* clip)
{
    Object* native = ScriptingObjectToNative<Object>(&clip);
    // An object of another class becomes null here and does not raise; the cast runs only after
    // the class check.
    return IsDerivedFrom(*native, AnimationClip::kClassID) ? static_cast<AnimationClip*>(native) : nullptr;
}

// A null managed string becomes an empty one. The copy goes through c_str, so the text ends at the
// first embedded zero character.
core::string TextOf(ManagedString* text)
{
    const std::string utf8 = text != nullptr ? ScriptingStringToUTF8(text) : std::string();
    return core::string(utf8.c_str());
}

// --- Animation ---

ManagedObject* Animation_get_clip(ManagedObject* self)
{
    return ObjectToScriptingObject(Self(self)->GetClip());
}

void Animation_set_clip(ManagedObject* self, ManagedObject* clip)
{
    // Unlike ClipArgument, this accepts null: the animation is then given instance ID 0.
    Object* native = ScriptingObjectToNativeOrNull<Object>(clip);
    Self(self)->SetClip(native != nullptr ? native->GetInstanceID() : 0);
}

// Booleans cross the managed boundary as int32_t, here on the way out and in the setters on the
// way in, so the C++ signatures use that type as well.
int32_t Animation_get_playAutomatically(ManagedObject* self)
{
    return BoolToScriptingBool(Self(self)->GetPlayAutomatically());
}

void Animation_set_playAutomatically(ManagedObject* self, int32_t value)
{
    Self(self)->SetPlayAutomatically(ScriptingBoolToBool(value));
}

void Animation_Stop(ManagedObject* self)
{
    Self(self)->Stop();
}

void Animation_Sample(ManagedObject* self)
{
    Self(self)->Sample();
}

void Animation_AddClip(ManagedObject* self, ManagedObject* clip, ManagedString* name, int32_t firstFrame,
                       int32_t lastFrame, int32_t addLoopFrame)
{
    // Resolved in its own statement, so a bad animation is reported before a bad clip. The
    // arguments are then evaluated in full before AddClip starts.
    Animation* animation = Self(self);
    animation->AddClip(ClipArgument(clip), TextOf(name), firstFrame, lastFrame, ScriptingBoolToBool(addLoopFrame));
}

void Animation_RemoveClip(ManagedObject* self, ManagedObject* clip)
{
    Animation* animation = Self(self);
    animation->RemoveClip(ClipArgument(clip));
}

void Animation_RemoveClip2(ManagedObject* self, ManagedString* name)
{
    Animation* animation = Self(self);
    animation->RemoveClip2(TextOf(name));
}

int32_t Animation_PlayDefaultAnimation(ManagedObject* self, int32_t mode)
{
    return BoolToScriptingBool(Self(self)->PlayDefaultAnimation(mode));
}

ManagedObject* Animation_GetState(ManagedObject* self, ManagedString* name)
{
    Animation* animation = Self(self);
    // If there is no state, TwinOf passes the null on, and the script receives null instead of an
    // exception.
    return TwinOf(animation->GetState(TextOf(name)));
}

ManagedObject* Animation_GetStateAtIndex(ManagedObject* self, int32_t index)
{
    Animation* animation = Self(self);
    // Brings the state list up to date first, so the bounds test and the indexing see the same
    // list.
    animation->BuildAnimationStates();
    // The sign is tested before the cast, which would turn -1 into a huge value. With three
    // states, 0 to 2 pass, while 3 and -1 raise. The indexing below relies on the raise leaving
    // the function.
    if (index < 0 || size_t(index) >= animation->GetStateCount())
        RaiseMirelException("Animation State out of bounds!");
    return TwinOf(animation->GetStates()[size_t(index)]);
}

int32_t Animation_GetStateCount(ManagedObject* self)
{
    Animation* animation = Self(self);
    // Builds the states as GetStateAtIndex does, so the count matches the indices accepted there.
    animation->BuildAnimationStates();
    return int32_t(animation->GetStateCount());
}

// --- AnimationState ---

void AnimationState_set_enabled(ManagedObject* self, int32_t value)
{
    StateOf(self)->SetEnabled(ScriptingBoolToBool(value));
}

void AnimationState_set_weight(ManagedObject* self, float value)
{
    StateOf(self)->SetWeight(value);
}

void AnimationState_set_wrapMode(ManagedObject* self, int32_t value)
{
    StateOf(self)->SetWrapMode(value);
}

float AnimationState_get_time(ManagedObject* self)
{
    return float(StateOf(self)->GetTime());
}

void AnimationState_set_time(ManagedObject* self, float value)
{
    StateOf(self)->SetTime(value);
}

void AnimationState_set_normalizedTime(ManagedObject* self, float value)
{
    AnimationState* state = StateOf(self);
    // Scales the fraction by the clip's length: with length 2, a value of 0.25 sets time 0.5 and
    // 1.5 sets time 3. Nothing is wrapped or clamped here.
    state->SetTime(state->GetLength() * value);
}

void AnimationState_set_speed(ManagedObject* self, float value)
{
    StateOf(self)->SetSpeed(value);
}

float AnimationState_get_length(ManagedObject* self)
{
    return StateOf(self)->GetLength();
}

void AnimationState_set_layer(ManagedObject* self, int32_t value)
{
    StateOf(self)->SetLayer(value);
}

ManagedObject* AnimationState_get_clip(ManagedObject* self)
{
    return ObjectToScriptingObject(StateOf(self)->GetClip());
}

int32_t AnimationClip_get_wrapMode(ManagedObject* self)
{
    return ScriptingObjectToNative<AnimationClip>(&self)->GetWrapMode();
}

// --- Events ---

// Writes the value into the instance's field of that name; a field the class lacks is passed over.
template <class T>
void SetEventField(ManagedObject* instance, const char* name, const T& value)
{
    const FieldRecord* field = ScriptingClassGetField(ScriptingObjectGetClass(instance), name);
    // An offset of zero or less is taken as no place inside the instance, so the start of the
    // object is not overwritten.
    if (field == nullptr || ScriptingFieldGetOffset(field) <= 0)
        return;
    // Copies the raw bytes of T with no check against the field's type. T must have the size and
    // layout of the managed field, or the copy spills into its neighbours or leaves part of the
    // field unset.
    std::memcpy(reinterpret_cast<uint8_t*>(instance) + ScriptingFieldGetOffset(field), &value, sizeof(T));
}

// Who fired an event, as the script event tells it.
constexpr int32_t kEventSourceNone = 0;
// These values are written unchanged to m_Source, so renumbering them changes what scripts read.
constexpr int32_t kEventSourceLegacy = 1;
constexpr int32_t kEventSourceAnimator = 2;

// What fired one event, attached for the length of its delivery.
struct EventSource
{
    // The three pointers are borrowed from the caller of FireAnimationEventOnScripts, and each may
    // be null. MakeScriptEvent copies the two info records by value when it needs them.
    AnimationState* legacyState;
    const AnimatorStateInfo* stateInfo;
    const AnimatorClipInfo* clipInfo;
};

// A new script event with the native event's values and what fired it.
ManagedObject* MakeScriptEvent(RuntimeClass* klass, const AnimationEvent& event, const EventSource& source)
{
    ManagedObject* instance = ScriptingObjectNew(klass);
    if (instance == nullptr)
        return nullptr;
    SetEventField(instance, "m_Time", event.time);
    // The field holds a reference, so what gets copied is the pointer to the new managed string,
    // not its text.
    SetEventField(instance, "m_FunctionName",
                  reinterpret_cast<ManagedObject*>(ScriptingStringFromCString(event.functionName.c_str())));
    SetEventField(instance, "m_StringParameter",
                  reinterpret_cast<ManagedObject*>(ScriptingStringFromCString(event.data.c_str())));
    SetEventField(instance, "m_ObjectReferenceParameter",
                  ObjectToScriptingObject(DereferenceInstanceID(event.objectReferenceParameter.GetInstanceID())));
    SetEventField(instance, "m_FloatParameter", event.floatParameter);
    SetEventField(instance, "m_IntParameter", event.intParameter);
    SetEventField(instance, "m_MessageOptions", event.messageOptions);
    // The legacy state wins if both are set. A state info without a clip info still counts as no
    // source.
    const int32_t kind = source.legacyState != nullptr ? kEventSourceLegacy
                         : source.clipInfo != nullptr  ? kEventSourceAnimator
                                                       : kEventSourceNone;
    SetEventField(instance, "m_Source", kind);
    // May create the state's twin; it is the same object that Animation_GetState hands out.
    // Without a legacy state the field is null.
    SetEventField(instance, "m_StateSender", TwinOf(source.legacyState));
    SetEventField(instance, "m_AnimatorStateInfo", source.stateInfo != nullptr ? *source.stateInfo : AnimatorStateInfo());
    AnimatorClipInfo clip;
    if (source.clipInfo != nullptr)
    {
        // Works on a copy, because the ID may be cleared below and the caller's record is read
        // again for the next script.
        clip = *source.clipInfo;
        // A clip that is no longer in the ID map is handed to the script as ID 0 instead of a
        // stale ID.
        if (FindObjectInInstanceIDMap(clip.clipInstanceID) == nullptr)
            clip.clipInstanceID = 0;
    }
    SetEventField(instance, "m_AnimatorClipInfo", clip);
    return instance;
}

// The twin of the event's object when the parameter's class can hold it; null for an object that
// does not resolve. False when the object resolves to something the parameter cannot take, a
// script component without its script included.
bool ObjectArgument(const AnimationEvent& event, RuntimeClass* parameterClass, ManagedObject*& argument)
{
    argument = nullptr;
    Object* target = DereferenceInstanceID(event.objectReferenceParameter.GetInstanceID());
    if (target == nullptr)
        return true;
    // Checked before a twin is requested: a script component with no managed instance has nothing
    // to pass.
    if (IsDerivedFrom(*target, MonoBehaviour::kClassID) && static_cast<MonoBehaviour*>(target)->GetInstance() == nullptr)
        return false;
    ManagedObject* twin = ObjectToScriptingObject(target);
    // The argument must fit the declared parameter. An event that refers to an AudioClip, for
    // instance, cannot fill a GameObject parameter.
    if (twin == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(twin), parameterClass))
        return false;
    argument = twin;
    return true;
}

// Adds the event's value for the method's one parameter, chosen by the parameter's type; false
// when the type takes none of them.
bool AddEventArgument(ScriptingArguments& arguments, const AnimationEvent& event, MethodRecord* method,
                      const EventSource& source)
{
    // Reads parameter 0 unconditionally, so the method must have one; CallEventOnScript checks the
    // count first.
    const RuntimeType* type = ScriptingMethodGetParameterType(method, 0);
    const int32_t code = ScriptingTypeGetType(type);
    RuntimeClass* klass = ScriptingClassFromType(type);
    // The event carries a float, an int, a string and an object reference together; the
    // parameter's type decides which one is sent, and the others are ignored.
    switch (code)
    {
    case rt::kTypeR4: return arguments.AddFloat(event.floatParameter);
    case rt::kTypeI4: return arguments.AddInt(event.intParameter);
    case rt::kTypeString: return arguments.AddString(event.data.c_str());
    default: break;
    }
    if (klass == nullptr)
        return false;
    // Compares for the exact class. Each script that asks for the event object gets a new
    // instance, so changes made by one handler do not show in the next.
    if (RuntimeClass* eventClass = GetAnimationScriptingClasses().animationEvent;
        eventClass != nullptr && klass == eventClass)
    {
        ManagedObject* instance = MakeScriptEvent(klass, event, source);
        return instance != nullptr && arguments.AddObject(instance);
    }
    RuntimeClass* engineObject = GetCommonScriptingClasses().object;
    if (code == rt::kTypeClass && engineObject != nullptr && ScriptingClassIsSubclassOf(klass, engineObject))
    {
        ManagedObject* argument = nullptr;
        // An unresolved reference still succeeds, with a null argument, and the handler runs. A
        // refused one falls through to the enum test, which a class type fails, and ends in false.
        if (ObjectArgument(event, klass, argument))
            return arguments.AddObject(argument);
    }
    // An enum parameter gets the int value as it is: 2 arrives as the enum value 2, whether or not
    // the enum names it.
    if (ScriptingClassIsEnum(klass))
        return arguments.AddInt(event.intParameter);
    return false;
}

// One script's call of the event; false when its method cannot take the event.
bool CallEventOnScript(const AnimationEvent& event, MonoBehaviour& script, MethodRecord* method,
                       const EventSource& source)
{
    // The instance and the ID are read before the call, since the handler may destroy the script;
    // the test after the call compares against them.
    ManagedObject* instance = script.GetInstance();
    const InstanceID scriptID = script.GetInstanceID();
    ScriptingInvocation invocation(method, instance);
    invocation.instanceID = scriptID;
    // The exception is collected through the pointer given to Invoke and logged below under the
    // script's ID, so the invocation must not log it too.
    invocation.logException = false;
    const int32_t parameters = ScriptingMethodGetParameterCount(method);
    // With two or more parameters the argument step is skipped and the call refused; with none,
    // the method runs without arguments. On false the handler has not run.
    if (parameters > 1 || (parameters == 1 && !AddEventArgument(invocation.arguments, event, method, source)))
        return false;
    ManagedObject* exception = nullptr;
    ManagedObject* result = nullptr;
    {
        // The inner scope holds this guard for the handler's run alone; it is gone before an
        // exception is logged or a coroutine started.
        ImmediateDestructionRefused refused;
        result = invocation.Invoke(&exception);
    }
    if (exception != nullptr)
    {
        LogScriptingException(exception, scriptID, "");
        // A handler that threw was still called, so this does not lead to the "Failed to call"
        // message, and the remaining scripts get the event.
        return true;
    }
    // The handler may have destroyed its own script.
    if (result != nullptr && FindObjectInInstanceIDMap(scriptID) == &script && script.GetInstance() == instance &&
        MethodReturnsEnumerator(method))
        CreateCoroutine(&script, result, method);
    return true;
}
} // namespace

// Returns false only when the receiver has no game object or an inactive one. After that the
// result is true, even if no script has the method or a call failed.
bool FireAnimationEventOnScripts(const AnimationEvent& event, Component& receiver, AnimationState* legacyState,
                                 const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo)
{
    GameObject* gameObject = receiver.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return false;
    // The IDs are taken now because both objects may be gone after the first handler, and a lookup
    // by ID can detect that where a pointer cannot.
    const InstanceID receiverID = receiver.GetInstanceID();
    const InstanceID gameObjectID = gameObject->GetInstanceID();
    const EventSource source{legacyState, stateInfo, clipInfo};
    // The scripts as they are now: a handler may add or destroy components.
    std::vector<InstanceID> scripts;
    // Collects scripts in component order. As these are IDs, a script destroyed by an earlier
    // handler is found missing below, and one added during delivery does not get this event.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& component = gameObject->GetComponentAtIndex(i);
        if (IsDerivedFrom(component, MonoBehaviour::kClassID))
            scripts.push_back(component.GetInstanceID());
    }
    for (InstanceID id : scripts)
    {
        // A handler that destroyed the receiver or its game object ends the delivery; the legacy
        // state and the animator's records it was handed may be gone with them.
        if (FindObjectInInstanceIDMap(gameObjectID) == nullptr || FindObjectInInstanceIDMap(receiverID) == nullptr)
            return true;
        // The cast relies on the list holding only IDs of components that passed the MonoBehaviour
        // check above.
        auto* script = static_cast<MonoBehaviour*>(FindObjectInInstanceIDMap(id));
        if (script == nullptr || script->GetInstance() == nullptr)
            continue;
        // A script without the method is skipped silently, so an event that no script handles
        // leaves no message here.
        MethodRecord* method = script->FindMethod(event.functionName.c_str());
        if (method == nullptr)
            continue;
        if (!CallEventOnScript(event, *script, method, source))
        {
            const core::string text = FormatString(
                "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and "
                "the parameter can only be: string, float, int, enum, Object and AnimationEvent.",
                event.functionName.c_str(), script->GetScriptClassDisplayName().c_str());
            // Logged under the ID of the script that could not take the event; the loop then goes
            // on to the next script.
            LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogError, id, 0, 0);
        }
    }
    return true;
}

// Each name must match what compiled scripts ask for, without the parameter list: a call site
// "MirelEngine.Animation::get_clip()" is found by the text before its bracket. The lookup also
// goes by function type, so a changed C++ signature no longer resolves even under the right name.
void RegisterAnimationBindings()
{
    SetAnimationEventFunction(&FireAnimationEventOnScripts);
    SetAnimationStateTwinRelease(&ReleaseTwin);
    RegisterInternalCall("MirelEngine.Animation::get_clip", &Animation_get_clip);
    RegisterInternalCall("MirelEngine.Animation::set_clip", &Animation_set_clip);
    RegisterInternalCall("MirelEngine.Animation::get_playAutomatically", &Animation_get_playAutomatically);
    RegisterInternalCall("MirelEngine.Animation::set_playAutomatically", &Animation_set_playAutomatically);
    // The INTERNAL_CALL_ prefix is part of the registered name, though the C++ function goes
    // without it.
    RegisterInternalCall("MirelEngine.Animation::INTERNAL_CALL_Stop", &Animation_Stop);
    RegisterInternalCall("MirelEngine.Animation::INTERNAL_CALL_Sample", &Animation_Sample);
    RegisterInternalCall("MirelEngine.Animation::AddClip", &Animation_AddClip);
    RegisterInternalCall("MirelEngine.Animation::RemoveClip", &Animation_RemoveClip);
    // Removal by name has a registered name of its own: names carry no parameter list, so a second
    // "RemoveClip" would replace the one above.
    RegisterInternalCall("MirelEngine.Animation::RemoveClip2", &Animation_RemoveClip2);
    RegisterInternalCall("MirelEngine.Animation::PlayDefaultAnimation", &Animation_PlayDefaultAnimation);
    RegisterInternalCall("MirelEngine.Animation::GetState", &Animation_GetState);
    RegisterInternalCall("MirelEngine.Animation::GetStateAtIndex", &Animation_GetStateAtIndex);
    RegisterInternalCall("MirelEngine.Animation::GetStateCount", &Animation_GetStateCount);
    RegisterInternalCall("MirelEngine.AnimationState::set_enabled", &AnimationState_set_enabled);
    RegisterInternalCall("MirelEngine.AnimationState::set_weight", &AnimationState_set_weight);
    RegisterInternalCall("MirelEngine.AnimationState::set_wrapMode", &AnimationState_set_wrapMode);
    RegisterInternalCall("MirelEngine.AnimationState::get_time", &AnimationState_get_time);
    RegisterInternalCall("MirelEngine.AnimationState::set_time", &AnimationState_set_time);
    RegisterInternalCall("MirelEngine.AnimationState::set_normalizedTime", &AnimationState_set_normalizedTime);
    RegisterInternalCall("MirelEngine.AnimationState::set_speed", &AnimationState_set_speed);
    RegisterInternalCall("MirelEngine.AnimationState::get_length", &AnimationState_get_length);
    RegisterInternalCall("MirelEngine.AnimationState::set_layer", &AnimationState_set_layer);
    RegisterInternalCall("MirelEngine.AnimationState::get_clip", &AnimationState_get_clip);
    RegisterInternalCall("MirelEngine.AnimationClip::get_wrapMode", &AnimationClip_get_wrapMode);
}
