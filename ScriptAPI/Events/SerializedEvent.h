#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "ScriptAPI/Core/ISerializationCallbackReceiver.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Events/ListenerCall.h"
#include "ScriptAPI/Events/PersistentListener.h"

#include <span>

// Events that a script exposes as stored data: the listeners stored with the script in the scene
// (persistent listeners), turned into calls at the first invocation after a load, and the
// listeners that code adds at run time. An invocation calls the persistent listeners in stored
// order, then the run-time ones in the order they were added. A script declares its events as
// [Serializable] classes derived from SerializedEvent or SerializedEventT:
//
//   class ScoreEvent final : public MirelEngine::SerializedEventT<int32_t>
//   {
//       MIREL_CLASS(ScoreEvent, MirelEngine::SerializedEventT<int32_t>, "Game", "ScoreEvent")
//       MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
//   };
//
// and their targets list the methods that stored listeners may name with MIREL_METHOD. Main
// thread only.
namespace MirelEngine
{

class SerializedEventBase : public System::Object, public ISerializationCallbackReceiver
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SerializedEventBase, System::Object, "MirelEngine", "SerializedEventBase")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_IMPLEMENTS(ISerializationCallbackReceiver)

    SerializedEventBase();

    MIREL_FIELD_F(Ref<ListenerCallList>, m_Calls, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);
    MIREL_FIELD_F(Ref<PersistentListenerGroup>, m_PersistentGroup, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"m_PersistentListeners">);
    // A name of the event's own class, for readers of the stored data; the program never reads it.
    MIREL_FIELD_F(Ref<System::String>, m_EventTypeName, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD_F(bool, m_PersistentDirty, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute) = true;

    // The target's method of that name that takes the event's own parameter types; null if none.
    virtual const Mirel::ScriptRuntime::MethodRecord* FindListenerMethod(Ref<System::String> name,
                                                                         Ref<System::Object> target) = 0;
    // A call of such a method on the target.
    virtual Ref<ListenerCallBase> CreateListenerCall(Ref<System::Object> target,
                                                     const Mirel::ScriptRuntime::MethodRecord* method) = 0;

    // Builds the persistent calls when they are out of date, then calls every listener.
    void Invoke(Ref<ObjectArray> arguments);
    void AddListenerCall(Ref<ListenerCallBase> call);
    void RemoveRuntimeListener(Ref<System::Object> target, const Mirel::ScriptRuntime::MethodRecord* method);
    // Drops the persistent calls; the next invocation builds them again.
    void MarkPersistentDirty();

    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;
    MIREL_METHOD(OnBeforeSerialize)
    MIREL_METHOD(OnAfterDeserialize)

    Ref<System::String> ToString() override;

    // The instance method of the target's class or of its nearest base that has the name and
    // exactly these parameter classes, public or not; null when there is none. NullReferenceException
    // for a null target.
    static const Mirel::ScriptRuntime::MethodRecord* FindMethodByParameterTypes(
        Ref<System::Object> target, Ref<System::String> name,
        std::span<Mirel::ScriptRuntime::RuntimeClass* const> parameterClasses);

    ListenerCallList& GetCallList() { return *m_Calls; }

protected:
    void RemoveRuntimeAction(System::Delegate* action);

private:
    void RebuildPersistentCalls();
    void SetEventTypeName();
};

// An event without arguments.
class SerializedEvent : public SerializedEventBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SerializedEvent, SerializedEventBase, "MirelEngine", "SerializedEvent")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)

    SerializedEvent();

    void AddRuntimeListener(Ref<EventAction> action);
    void RemoveRuntimeListener(Ref<EventAction> action);
    using SerializedEventBase::RemoveRuntimeListener;
    void Invoke();
    using SerializedEventBase::Invoke;

    const Mirel::ScriptRuntime::MethodRecord* FindListenerMethod(Ref<System::String> name,
                                                                 Ref<System::Object> target) override;
    Ref<ListenerCallBase> CreateListenerCall(Ref<System::Object> target,
                                             const Mirel::ScriptRuntime::MethodRecord* method) override;

    MIREL_FIELD_F(Ref<ObjectArray>, m_InvokeArguments, Mirel::ScriptRuntime::kFieldPrivate,
                  System::NonSerializedAttribute);
};

// An event with one to four arguments; the argument array is reused for every invocation.
template <class... A>
class SerializedEventT : public SerializedEventBase
{
public:
    static_assert(sizeof...(A) >= 1 && sizeof...(A) <= kMaxEventParameters, "one to four parameters");
    using Action = EventActionT<A...>;
    using Call = ListenerCallT<A...>;
    using RuntimeClass = Mirel::ScriptRuntime::RuntimeClass;

    explicit SerializedEventT(Mirel::ScriptRuntime::UninitializedTag tag)
        : SerializedEventBase(tag)
    {
    }
    SerializedEventT() { m_InvokeArguments = ObjectArray::New(int32_t(sizeof...(A))); }

    static RuntimeClass* StaticClass()
    {
        static std::atomic<RuntimeClass*> slot{nullptr};
        if (RuntimeClass* klass = slot.load(std::memory_order_acquire))
            return klass;
        return EventGenericInstanceClass(
            slot, EventGenericInstance{EventGenericKind::SerializedEventT,
                                       {Mirel::ScriptRuntime::ResolveClass<A>()...},
                                       sizeof(SerializedEventT),
                                       [](void* memory) { new (memory) SerializedEventT(Mirel::ScriptRuntime::UninitializedTag{}); },
                                       [](void* memory) { new (memory) SerializedEventT; },
                                       nullptr});
    }

    void AddRuntimeListener(Ref<Action> action) { AddListenerCall(Mirel::ScriptRuntime::New<Call>(action)); }
    void RemoveRuntimeListener(Ref<Action> action) { RemoveRuntimeAction(action.Get()); }
    using SerializedEventBase::RemoveRuntimeListener;

    void Invoke(A... arguments)
    {
        StoreArguments(std::index_sequence_for<A...>{}, arguments...);
        SerializedEventBase::Invoke(m_InvokeArguments);
    }
    using SerializedEventBase::Invoke;

    const Mirel::ScriptRuntime::MethodRecord* FindListenerMethod(Ref<System::String> name,
                                                                 Ref<System::Object> target) override
    {
        RuntimeClass* const classes[] = {Mirel::ScriptRuntime::ResolveClass<A>()...};
        return FindMethodByParameterTypes(target, name, classes);
    }
    Ref<ListenerCallBase> CreateListenerCall(Ref<System::Object> target,
                                             const Mirel::ScriptRuntime::MethodRecord* method) override
    {
        return Mirel::ScriptRuntime::New<Call>(target, method);
    }

    Ref<ObjectArray> m_InvokeArguments;

private:
    template <size_t... I>
    void StoreArguments(std::index_sequence<I...>, const A&... arguments)
    {
        (((*m_InvokeArguments)[int32_t(I)] = event_detail::BoxArgument(arguments)), ...);
    }
};

} // namespace MirelEngine
