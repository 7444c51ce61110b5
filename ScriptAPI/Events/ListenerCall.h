#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Events/EventGenerics.h"

#include <cstdint>
#include <utility>

// The callable side of serializable events: one listener call per listener, each holding the
// delegate it runs, and the call list that keeps them in invocation order. Calls made from stored
// listeners find their methods through the runtime's method records and call them through
// delegates made for those records; the delegate checks the method's signature and the target's
// class once, when it is made, so no call ever reaches a method with a target or arguments of the
// wrong class. Main thread only, like every script.
namespace MirelEngine
{
using ObjectArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::Object>>;

// EventAction and EventActionT: the delegate types of listeners with no and with one to four
// parameters (the core library's Action delegates).
using EventAction = Mirel::ScriptRuntime::Delegate<void()>;
template <class... A>
using EventActionT = Mirel::ScriptRuntime::Delegate<void(A...)>;

// The entry of a delegate's invocation list that Delegate.Target and Delegate.Method describe:
// the last one.
System::Delegate* LastInvocationEntry(System::Delegate* action);

class ListenerCallBase : public System::Object
{
    MIREL_CLASS(ListenerCallBase, System::Object, "MirelEngine", "ListenerCallBase")

    // Calls the listener with the event's arguments.
    virtual void Invoke(Ref<ObjectArray> arguments) = 0;
    // Whether this call is bound to exactly that target (the same reference) and method record.
    virtual bool Find(Ref<System::Object> target, const Mirel::ScriptRuntime::MethodRecord* method);
    // Whether this call's delegate has the action's target and method: what removing a run-time
    // listener by its action compares.
    bool FindAction(System::Delegate* action);

    // The delegate the call runs; null until something was combined into it.
    virtual System::Delegate* GetBoundDelegate() = 0;

protected:
    // A delegate bound to a static function or a lambda runs; one bound to an engine object runs
    // only while that object is alive; one bound to anything else runs. Reading the target of no
    // delegate raises NullReferenceException.
    static bool AllowInvoke(System::Delegate* bound);
    // The checks of the call constructors from a target and a method.
    static void CheckTargetAndMethod(const Ref<System::Object>& target, const Mirel::ScriptRuntime::MethodRecord* method);
    [[noreturn]] static void ThrowArgumentCount(int32_t expected, int32_t given);
    [[noreturn]] static void ThrowArgumentType(int32_t index, const System::Object* argument,
                                               Mirel::ScriptRuntime::RuntimeClass* expected);
};

// A listener without parameters.
class ListenerCall : public ListenerCallBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ListenerCall, ListenerCallBase, "MirelEngine", "ListenerCall")
    ListenerCall() = default;
    // ArgumentNullException for a null target or method; ArgumentException when the method does
    // not take exactly no parameters on the target's class.
    ListenerCall(Ref<System::Object> target, const Mirel::ScriptRuntime::MethodRecord* method);
    explicit ListenerCall(Ref<EventAction> action);

    // The arguments are ignored.
    void Invoke(Ref<ObjectArray> arguments) override;
    void Invoke();
    System::Delegate* GetBoundDelegate() override { return m_Delegate.Get(); }

    MIREL_FIELD_F(Ref<EventAction>, m_Delegate, Mirel::ScriptRuntime::kFieldPrivate);
};

namespace event_detail
{
template <class P>
Ref<System::Object> BoxArgument(const P& value)
{
    if constexpr (Mirel::ScriptRuntime::IsRef<P>::value)
        return Ref<System::Object>::FromObject(value.GetObject());
    else
        return Ref<System::Object>::FromObject(
            Mirel::ScriptRuntime::RuntimeApiObjectBox(Mirel::ScriptRuntime::ResolveClass<P>(), &value));
}

// An argument already checked against the parameter's class: a reference as it is, a value
// unboxed (a null value raises NullReferenceException).
template <class P>
P UnboxArgument(System::Object* argument)
{
    if constexpr (Mirel::ScriptRuntime::IsRef<P>::value)
        return P::FromObject(argument);
    else
    {
        if (argument == nullptr)
            Mirel::ScriptRuntime::ThrowNullReference();
        return *static_cast<const P*>(Mirel::ScriptRuntime::RuntimeApiObjectUnbox(argument));
    }
}
} // namespace event_detail

// A listener with one to four parameters. Arguments are checked against the parameter classes
// before the delegate sees them: code shared by reference types (the object argument of stored
// listeners) holds the real parameter class here.
template <class... A>
class ListenerCallT : public ListenerCallBase
{
public:
    static_assert(sizeof...(A) >= 1 && sizeof...(A) <= kMaxEventParameters, "one to four parameters");
    using Action = EventActionT<A...>;
    using RuntimeClass = Mirel::ScriptRuntime::RuntimeClass;
    static constexpr int32_t kParameterCount = int32_t(sizeof...(A));

    explicit ListenerCallT(Mirel::ScriptRuntime::UninitializedTag tag)
        : ListenerCallBase(tag)
    {
    }
    ListenerCallT() { SetParameterClasses(nullptr); }
    ListenerCallT(Ref<System::Object> target, const Mirel::ScriptRuntime::MethodRecord* method)
        : ListenerCallT(target, method, nullptr)
    {
    }
    explicit ListenerCallT(Ref<Action> action)
    {
        SetParameterClasses(nullptr);
        m_Delegate = Action::Combine(m_Delegate.Get(), action.Get());
    }

    static RuntimeClass* StaticClass()
    {
        static std::atomic<RuntimeClass*> slot{nullptr};
        if (RuntimeClass* klass = slot.load(std::memory_order_acquire))
            return klass;
        return EventGenericInstanceClass(
            slot, EventGenericInstance{EventGenericKind::ListenerCallT,
                                       {Mirel::ScriptRuntime::ResolveClass<A>()...},
                                       sizeof(ListenerCallT),
                                       [](void* memory) { new (memory) ListenerCallT(Mirel::ScriptRuntime::UninitializedTag{}); },
                                       [](void* memory) { new (memory) ListenerCallT; },
                                       nullptr});
    }

    // NullReferenceException for a null array, ArgumentException for a length other than the
    // parameter count or an argument that is not of its parameter's class; null passes for
    // references.
    void Invoke(Ref<ObjectArray> arguments) override
    {
        ObjectArray& array = *arguments;
        if (array.GetLength() != kParameterCount)
            ThrowArgumentCount(kParameterCount, array.GetLength());
        for (int32_t i = 0; i < kParameterCount; ++i)
        {
            System::Object* argument = array[i].GetObject();
            RuntimeClass* expected = ParameterClass(i);
            if (argument != nullptr &&
                !Mirel::ScriptRuntime::RuntimeApiClassIsSubclassOf(argument->GetRuntimeClass(), expected, true))
                ThrowArgumentType(i, argument, expected);
        }
        if (AllowInvoke(m_Delegate.Get()))
            Call(array, std::make_integer_sequence<int32_t, kParameterCount>{});
    }

    System::Delegate* GetBoundDelegate() override { return m_Delegate.Get(); }
    RuntimeClass* ParameterClass(int32_t index) const
    {
        return static_cast<RuntimeClass*>(m_ParameterClasses[index].value);
    }

    Ref<Action> m_Delegate;

protected:
    // With the parameter classes of shared reference code (null: those of A...).
    ListenerCallT(Ref<System::Object> target, const Mirel::ScriptRuntime::MethodRecord* method,
                  RuntimeClass* const* parameterClasses)
    {
        SetParameterClasses(parameterClasses);
        CheckTargetAndMethod(target, method);
        RuntimeClass* classes[kParameterCount];
        for (int32_t i = 0; i < kParameterCount; ++i)
            classes[i] = ParameterClass(i);
        m_Delegate = Action::Combine(m_Delegate.Get(), Action::FromMethod(target, method, classes));
    }

private:
    void SetParameterClasses(RuntimeClass* const* parameterClasses)
    {
        RuntimeClass* declared[kParameterCount] = {Mirel::ScriptRuntime::ResolveClass<A>()...};
        for (int32_t i = 0; i < kParameterCount; ++i)
            m_ParameterClasses[i].value = parameterClasses != nullptr ? parameterClasses[i] : declared[i];
    }

    template <int32_t... I>
    void Call(ObjectArray& array, std::integer_sequence<int32_t, I...>)
    {
        m_Delegate->Invoke(event_detail::UnboxArgument<A>(array[I].GetObject())...);
    }

    // Class records live for the process and are not managed objects.
    System::IntPtr m_ParameterClasses[kParameterCount];
};

// A listener with one fixed argument, which it passes whatever the event was invoked with.
template <class T>
class CachedArgumentCall final : public ListenerCallT<T>
{
public:
    using Base = ListenerCallT<T>;
    using RuntimeClass = Mirel::ScriptRuntime::RuntimeClass;

    explicit CachedArgumentCall(Mirel::ScriptRuntime::UninitializedTag tag)
        : Base(tag)
    {
    }
    CachedArgumentCall(Ref<System::Object> target, const Mirel::ScriptRuntime::MethodRecord* method, const T& argument)
        : Base(target, method)
    {
        m_Argument = ObjectArray::New(1);
        (*m_Argument)[0] = event_detail::BoxArgument(argument);
    }

    // The shared form for references whose parameter class is known at run time only (the
    // object argument of a stored listener): an argument that is not of that class is passed as
    // null. ArgumentException for a parameter class that is not a reference type.
    CachedArgumentCall(Ref<System::Object> target, const Mirel::ScriptRuntime::MethodRecord* method,
                       RuntimeClass* parameterClass, Ref<System::Object> argument)
        requires Mirel::ScriptRuntime::IsRef<T>::value
        : Base(target, method, CheckedReferenceClass(parameterClass))
    {
        System::Object* value = argument.GetObject();
        if (value != nullptr &&
            !Mirel::ScriptRuntime::RuntimeApiClassIsSubclassOf(value->GetRuntimeClass(), this->ParameterClass(0), true))
            value = nullptr;
        m_Argument = ObjectArray::New(1);
        (*m_Argument)[0] = Ref<System::Object>::FromObject(value);
    }

    static RuntimeClass* StaticClass()
    {
        static std::atomic<RuntimeClass*> slot{nullptr};
        if (RuntimeClass* klass = slot.load(std::memory_order_acquire))
            return klass;
        return EventGenericInstanceClass(
            slot, EventGenericInstance{EventGenericKind::CachedArgumentCall,
                                       {Mirel::ScriptRuntime::ResolveClass<T>()},
                                       sizeof(CachedArgumentCall),
                                       [](void* memory) { new (memory) CachedArgumentCall(Mirel::ScriptRuntime::UninitializedTag{}); },
                                       nullptr,
                                       &Base::StaticClass});
    }

    // The arguments given are ignored.
    void Invoke(Ref<ObjectArray>) override { Base::Invoke(m_Argument); }

    Ref<ObjectArray> m_Argument;

private:
    static RuntimeClass* const* CheckedReferenceClass(RuntimeClass*& parameterClass)
    {
        if (parameterClass == nullptr || Mirel::ScriptRuntime::RuntimeApiClassIsValueType(parameterClass))
            Mirel::ScriptRuntime::Raise<System::ArgumentException>("the argument's type is not a reference type");
        return &parameterClass;
    }
};

// The calls of one event: persistent calls (built from stored listeners), run-time calls (added
// by code) and the executing list, the two in that order, rebuilt at the first invocation after a
// change. Calls added or removed during an invocation take part from the next one.
class ListenerCallList final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ListenerCallList, System::Object, "MirelEngine", "ListenerCallList")
    using CallList = System::Collections::Generic::List<Ref<ListenerCallBase>>;

    ListenerCallList();

    void AddPersistentCall(Ref<ListenerCallBase> call);
    void AddRuntimeCall(Ref<ListenerCallBase> call);
    // Removes every run-time call bound to that target and method; persistent calls stay.
    void RemoveRuntimeCalls(Ref<System::Object> target, const Mirel::ScriptRuntime::MethodRecord* method);
    // The same for the target and method of an action.
    void RemoveRuntimeCalls(System::Delegate* action);
    void ClearPersistentCalls();
    void Invoke(Ref<ObjectArray> arguments);

    int32_t GetPersistentCallCount() const { return m_PersistentCalls->Count(); }
    int32_t GetRuntimeCallCount() const { return m_RuntimeCalls->Count(); }
    bool NeedsUpdate() const { return m_NeedsUpdate; }

    MIREL_FIELD_F(Ref<CallList>, m_PersistentCalls, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<CallList>, m_RuntimeCalls, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<CallList>, m_ExecutingCalls, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, m_NeedsUpdate, Mirel::ScriptRuntime::kFieldPrivate) = true;

private:
    template <class Match>
    void RemoveRuntimeCallsWhere(Match match);
};

} // namespace MirelEngine
