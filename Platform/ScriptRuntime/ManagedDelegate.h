#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstring>
#include <type_traits>

// Delegates and events. A delegate is an immutable managed object: a target, a trampoline that
// calls the bound method, and for lambdas a copy of the closure on the managed heap (so captured
// references stay visible to the collector); a combined delegate holds its invocation list.
namespace Mirel::ScriptRuntime
{
void* AllocateClosure(size_t size);
RuntimeClass* DelegateDefinition(bool returnsValue, size_t parameterCount);
// Whether a delegate taking exactly these parameter classes and returning nothing may call the
// method on the target: an invocable instance method of the target's class or one of its bases,
// with by-value parameters of exactly those classes and no result. The method's invoker casts its
// target and arguments unchecked, so nothing else may ever reach it through a delegate.
bool CanBindDelegateToMethod(const System::Object* target, const MethodRecord* method,
                             RuntimeClass* const* parameterClasses, size_t parameterCount);
// Delegate.CreateDelegate's refusal: ArgumentException.
[[noreturn]] void ThrowDelegateBindFailure(const MethodRecord* method);
} // namespace Mirel::ScriptRuntime

namespace System
{

class Delegate : public Object
{
    MIREL_CLASS(Delegate, Object, "System", "Delegate")
    MIREL_FIELD_F(Ref<Object>, m_target, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(IntPtr, method_ptr, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(IntPtr, method_info, Mirel::ScriptRuntime::kFieldPrivate);

    // The closure copy (a block on the managed heap, scanned) and its size.
    void* m_Closure = nullptr;
    size_t m_ClosureSize = 0;
    // Static text that names the bound function (a compiler signature naming it), or for a lambda
    // the name of the function that made it; null when unknown.
    const char* m_MethodNameSource = nullptr;
    bool m_MadeByLambda = false;

    // Delegate.Method.Name: the bound method's name; a lambda's is "<Creator>b__0", the form the
    // compiler gives the methods of lambdas; null when the delegate was made without a name.
    Ref<String> GetMethodName() const;

    // Delegate.Target: the bound object, null for static functions and lambdas.
    System::Object* GetTarget() const { return m_target.GetObject(); }
    // The method record of a delegate made from reflection (FromMethod); null for the others.
    const Mirel::ScriptRuntime::MethodRecord* GetMethodRecord() const
    {
        return static_cast<const Mirel::ScriptRuntime::MethodRecord*>(method_info.value);
    }
    // Delegate.Method's equality: the same entry, record and closure, whatever the target.
    bool SameMethod(const Delegate& other) const
    {
        return method_ptr.value == other.method_ptr.value && method_info.value == other.method_info.value &&
               m_ClosureSize == other.m_ClosureSize &&
               (m_ClosureSize == 0 || std::memcmp(m_Closure, other.m_Closure, m_ClosureSize) == 0);
    }

    bool SameTarget(const Delegate& other) const
    {
        return GetRuntimeClass() == other.GetRuntimeClass() && method_ptr.value == other.method_ptr.value &&
               m_target.GetObject() == other.m_target.GetObject() && method_info.value == other.method_info.value &&
               m_ClosureSize == other.m_ClosureSize &&
               (m_ClosureSize == 0 || std::memcmp(m_Closure, other.m_Closure, m_ClosureSize) == 0);
    }
};

class MulticastDelegate : public Delegate
{
    MIREL_CLASS(MulticastDelegate, Delegate, "System", "MulticastDelegate")
    MIREL_FIELD_F(Ref<Mirel::ScriptRuntime::ManagedArray<Ref<Delegate>>>, delegates, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace System

namespace Mirel::ScriptRuntime
{

template <class Signature>
class Delegate;

// A signature text that names the function: the source of a bound delegate's method name.
template <auto Function>
const char* FunctionSignatureText()
{
    return __PRETTY_FUNCTION__;
}

// Delegate<void(int)> is System.Action`1<System.Int32>, Delegate<bool(int)> System.Func`2<...>.
template <class R, class... A>
class Delegate<R(A...)> final : public System::MulticastDelegate
{
public:
    explicit Delegate(UninitializedTag tag)
        : System::MulticastDelegate(tag)
    {
    }
    Delegate() = default;

    using Trampoline = R (*)(Delegate* self, A... arguments);
    using List = ManagedArray<Ref<System::Delegate>>;

    static RuntimeClass* StaticClass()
    {
        static std::atomic<RuntimeClass*> slot{nullptr};
        RuntimeClass* klass = slot.load(std::memory_order_acquire);
        if (klass != nullptr)
            return klass;
        std::vector<RuntimeClass*> arguments = {ResolveClass<std::remove_cvref_t<A>>()...};
        if constexpr (!std::is_void_v<R>)
            arguments.push_back(ResolveClass<R>());
        return GetGenericInstanceClass(slot, GenericInstanceDescription{
                                                 DelegateDefinition(!std::is_void_v<R>, sizeof...(A)),
                                                 arguments,
                                                 sizeof(Delegate),
                                                 [](void* memory) { new (memory) Delegate(UninitializedTag{}); },
                                                 [](void* memory) { new (memory) Delegate; },
                                                 nullptr,
                                             });
    }

    // Bound to a member function of a managed object.
    template <auto Method, class T>
    static Delegate* Bind(Ref<T> target)
    {
        Delegate* d = New<Delegate>();
        d->m_target = Ref<System::Object>(target.GetObject());
        d->method_ptr.value = reinterpret_cast<void*>(&CallMember<Method, T>);
        d->m_MethodNameSource = FunctionSignatureText<Method>();
        return d;
    }

    // Bound to a static function.
    template <auto Function>
    static Delegate* Bind()
    {
        Delegate* d = New<Delegate>();
        d->method_ptr.value = reinterpret_cast<void*>(&CallStatic<Function>);
        d->m_MethodNameSource = FunctionSignatureText<Function>();
        return d;
    }

    // A lambda; its captures must be managed (references through Ref) and trivially copyable.
    // The creator is the function that makes it, which names it.
    template <class F>
    static Delegate* FromLambda(F function, const char* creator = __builtin_FUNCTION())
    {
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "a delegate's closure must hold only managed references and plain values");
        Delegate* d = New<Delegate>();
        d->m_Closure = AllocateClosure(sizeof(F));
        std::memcpy(d->m_Closure, &function, sizeof(F));
        d->m_ClosureSize = sizeof(F);
        d->method_ptr.value = reinterpret_cast<void*>(&CallLambda<F>);
        d->m_MethodNameSource = creator;
        d->m_MadeByLambda = true;
        return d;
    }

    // Bound to a method record found by reflection (Delegate.CreateDelegate), called through the
    // record's invoker. The method must take exactly the given parameter classes (by default the
    // classes of A...; code shared by reference types names the real ones) and be callable on the
    // target (CanBindDelegateToMethod); anything else raises ArgumentException. A reference
    // parameter whose class is named here is passed on unchecked: the caller guarantees that only
    // null or objects of that class reach Invoke.
    static Delegate* FromMethod(Ref<System::Object> target, const MethodRecord* method,
                                RuntimeClass* const* parameterClasses = nullptr)
    {
        static_assert(std::is_void_v<R>, "delegates made from method records return nothing");
        RuntimeClass* declared[sizeof...(A) + 1] = {ResolveClass<std::remove_cvref_t<A>>()..., nullptr};
        if (!CanBindDelegateToMethod(target.GetObject(), method, parameterClasses ? parameterClasses : declared,
                                     sizeof...(A)))
            ThrowDelegateBindFailure(method);
        Delegate* d = New<Delegate>();
        d->m_target = target;
        d->method_info.value = const_cast<MethodRecord*>(method);
        d->method_ptr.value = reinterpret_cast<void*>(&CallRecord);
        return d;
    }

    // The last entry of the invocation list (the delegate itself unless combined): what
    // Delegate.Target and Delegate.Method describe.
    System::Delegate* LastEntry() { return At(Count() - 1); }
    // The first entry of the invocation list, the one subscribed first.
    System::Delegate* FirstEntry() { return At(0); }

    R Invoke(A... arguments)
    {
        if (!delegates.IsNull())
        {
            List& list = *delegates;
            const int32_t count = list.GetLength();
            for (int32_t i = 0; i + 1 < count; ++i)
                static_cast<Delegate*>(list[i].Get())->InvokeSingle(arguments...);
            return static_cast<Delegate*>(list[count - 1].Get())->InvokeSingle(arguments...);
        }
        return InvokeSingle(arguments...);
    }
    R operator()(A... arguments) { return Invoke(arguments...); }

    // Delegate.Combine and Delegate.Remove: new delegates, the operands unchanged.
    static Delegate* Combine(Delegate* a, Delegate* b)
    {
        if (a == nullptr)
            return b;
        if (b == nullptr)
            return a;
        const int32_t countA = a->Count();
        const int32_t countB = b->Count();
        List* list = List::New(countA + countB);
        for (int32_t i = 0; i < countA; ++i)
            (*list)[i] = a->At(i);
        for (int32_t i = 0; i < countB; ++i)
            (*list)[countA + i] = b->At(i);
        return FromList(list, countA + countB);
    }

    // Removes the last occurrence of value's invocation list; null when nothing remains.
    static Delegate* Remove(Delegate* source, Delegate* value)
    {
        if (source == nullptr || value == nullptr)
            return source;
        const int32_t count = source->Count();
        const int32_t removeCount = value->Count();
        for (int32_t start = count - removeCount; start >= 0; --start)
        {
            bool matches = true;
            for (int32_t k = 0; k < removeCount && matches; ++k)
                matches = source->At(start + k)->SameTarget(*value->At(k));
            if (!matches)
                continue;
            const int32_t remaining = count - removeCount;
            if (remaining == 0)
                return nullptr;
            List* list = List::New(remaining);
            int32_t n = 0;
            for (int32_t i = 0; i < count; ++i)
            {
                if (i < start || i >= start + removeCount)
                    (*list)[n++] = source->At(i);
            }
            return FromList(list, remaining);
        }
        return source;
    }

    int32_t Count() const { return delegates.IsNull() ? 1 : delegates->GetLength(); }

private:
    Delegate* At(int32_t index)
    {
        if (delegates.IsNull())
            return this;
        return static_cast<Delegate*>((*delegates)[index].Get());
    }

    static Delegate* FromList(List* list, int32_t count)
    {
        if (count == 1)
            return static_cast<Delegate*>((*list)[0].Get());
        Delegate* d = New<Delegate>();
        d->delegates = list;
        return d;
    }

    R InvokeSingle(A... arguments)
    {
        return reinterpret_cast<Trampoline>(method_ptr.value)(this, arguments...);
    }

    template <auto Method, class T>
    static R CallMember(Delegate* self, A... arguments)
    {
        T* target = Ref<T>::FromObject(self->m_target.GetObject()).operator->();
        return (target->*Method)(arguments...);
    }
    template <auto Function>
    static R CallStatic(Delegate*, A... arguments)
    {
        return Function(arguments...);
    }
    template <class P>
    static void* ArgumentSlot(P& value)
    {
        using V = std::remove_cvref_t<P>;
        if constexpr (IsRef<V>::value)
            return value.GetObject();
        else
            return const_cast<V*>(&value);
    }
    static R CallRecord(Delegate* self, A... arguments)
    {
        void* block[sizeof...(A) + 1] = {ArgumentSlot(arguments)..., nullptr};
        RuntimeApiInvokeMethod(static_cast<const MethodRecord*>(self->method_info.value), self->m_target.GetObject(),
                               block, nullptr);
    }
    template <class F>
    static R CallLambda(Delegate* self, A... arguments)
    {
        return (*static_cast<F*>(self->m_Closure))(arguments...);
    }
};

// An event: a delegate field that subscribers add to and remove from; raising it with no
// subscriber does nothing. Exactly one reference wide.
template <class Signature>
class Event
{
public:
    using Handler = Delegate<Signature>;

    void operator+=(Handler* handler) { m_Handlers = Handler::Combine(m_Handlers.Get(), handler); }
    void operator-=(Handler* handler) { m_Handlers = Handler::Remove(m_Handlers.Get(), handler); }
    bool HasSubscribers() const { return !m_Handlers.IsNull(); }

    template <class... A>
    void Raise(A&&... arguments)
    {
        // Taken first: a handler may unsubscribe while the event is raised.
        Ref<Handler> handlers = m_Handlers;
        if (!handlers.IsNull())
            handlers->Invoke(static_cast<A&&>(arguments)...);
    }

    Ref<Handler> m_Handlers;
};

template <class Signature>
struct ManagedTypeTraits<Event<Signature>>
{
    static RuntimeClass* Class() { return Delegate<Signature>::StaticClass(); }
};

} // namespace Mirel::ScriptRuntime
