#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/ISerializationCallbackReceiver.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Events/ListenerCall.h"

#include <cstdint>

// The stored listeners of serializable events: what the scene keeps of each listener (its target,
// method name, which signature it calls and the fixed argument it passes) and how a listener
// becomes a call. These records come from scene and prefab data, so every value in them may be
// anything: a listener whose method cannot be found on its target with exactly the signature its
// mode names, or whose mode is unknown, builds no call and is skipped without a message.
namespace MirelEngine
{
class SerializedEventBase;

// Which method signature a stored listener calls and which argument it passes.
enum class ListenerArgumentMode : int32_t
{
    EventDefined = 0, // the event's own parameters, with the event's arguments
    Void = 1, // no parameter
    Object = 2, // one engine object of the stored type, the stored object
    Int = 3, // System.Int32, the stored int
    Float = 4, // System.Single, the stored float
    String = 5, // System.String, the stored string
    Bool = 6, // System.Boolean, the stored bool
};
MIREL_ENUM(ListenerArgumentMode, "MirelEngine", "ListenerArgumentMode")

// 0 switches a stored listener off; every other value lets it run.
enum class ListenerCallState : int32_t
{
    Off = 0,
    Always = 1,
    RuntimeOnly = 2, // what a new listener starts with
};
MIREL_ENUM(ListenerCallState, "MirelEngine", "ListenerCallState")

// The fixed arguments of a stored listener; the mode picks the one passed.
class ListenerArguments final : public System::Object, public ISerializationCallbackReceiver
{
    MIREL_CLASS(ListenerArguments, System::Object, "MirelEngine", "ListenerArguments")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_IMPLEMENTS(ISerializationCallbackReceiver)

    MIREL_FIELD_F(Ref<MirelEngine::Object>, m_ObjectValue, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"objectArgument">);
    // The assembly-qualified name of the mode's object parameter type, kept without its version,
    // culture and key parts.
    MIREL_FIELD_F(Ref<System::String>, m_ObjectValueTypeName, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"objectArgumentAssemblyTypeName">);
    MIREL_FIELD_F(int32_t, m_IntValue, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"intArgument">);
    MIREL_FIELD_F(float, m_FloatValue, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"floatArgument">);
    MIREL_FIELD_F(Ref<System::String>, m_StringValue, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"stringArgument">);
    MIREL_FIELD_F(bool, m_BoolValue, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);

    void OnBeforeSerialize() override { TrimObjectValueTypeName(); }
    void OnAfterDeserialize() override { TrimObjectValueTypeName(); }
    MIREL_METHOD(OnBeforeSerialize)
    MIREL_METHOD(OnAfterDeserialize)

    // Cuts m_ObjectValueTypeName before the earliest of its version, culture and public key token
    // parts (each introduced by ", "), so the type and assembly names are all that is kept.
    void TrimObjectValueTypeName();
};

// One stored listener.
class PersistentListener final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PersistentListener, System::Object, "MirelEngine", "PersistentListener")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)

    PersistentListener();

    MIREL_FIELD_F(Ref<MirelEngine::Object>, m_TargetObject, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"instance">);
    MIREL_FIELD_F(Ref<System::String>, m_Method, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"methodName">);
    MIREL_FIELD_F(ListenerArgumentMode, m_ArgumentMode, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"mode">);
    MIREL_FIELD_F(Ref<ListenerArguments>, m_ArgumentValues, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"arguments">);
    MIREL_FIELD_F(ListenerCallState, m_ListenerState, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"m_Enabled">, Serialization::FormerlySerializedAs<"enabled">);

    // The target is alive by the engine-object comparison and the method name is not empty.
    bool IsCallable() const;
    // The call this listener makes on the event's behalf; null when it is switched off, when the
    // event is null, when no method fits or the mode is unknown. NullReferenceException for modes
    // 2 to 6 without argument values.
    Ref<ListenerCallBase> BuildListenerCall(SerializedEventBase* event);
    // The mode-2 call: the method's parameter type from the stored type name (MirelEngine.Object
    // when it names none that resolves), the stored object as the argument when it is alive and of
    // that type, else null.
    static Ref<ListenerCallBase> CreateObjectArgumentCall(Ref<System::Object> target,
                                                          const Mirel::ScriptRuntime::MethodRecord* method,
                                                          Ref<ListenerArguments> arguments);

    // The class that m_ObjectValueTypeName names: with the engine assembly's name added when the
    // name names no assembly, then as it is; MirelEngine.Object when neither resolves.
    static Mirel::ScriptRuntime::RuntimeClass* ResolveObjectParameterClass(Ref<ListenerArguments> arguments);

private:
    const Mirel::ScriptRuntime::MethodRecord* FindMethod(SerializedEventBase& event);
};

// The stored listeners of one event, in stored order.
class PersistentListenerGroup final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PersistentListenerGroup, System::Object, "MirelEngine", "PersistentListenerGroup")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    using ListenerList = System::Collections::Generic::List<Ref<PersistentListener>>;

    PersistentListenerGroup();

    MIREL_FIELD_F(Ref<ListenerList>, m_ListenerRecords, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"m_Listeners">);
};

} // namespace MirelEngine
