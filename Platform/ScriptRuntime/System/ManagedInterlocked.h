#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// System.Threading.Interlocked: atomic read-modify-write of 32- and 64-bit integers and of object
// references, sequentially consistent, for any attached thread. Every operation returns what the
// class library's does: Increment, Decrement and Add the new value, Exchange and CompareExchange
// the value the location held before. A reference written this way is a plain pointer store, so
// the collector sees it as it sees any other.
namespace System::Threading
{

class Interlocked final : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Interlocked, Object, "System.Threading", "Interlocked")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeAbstract | Mirel::ScriptRuntime::kTypeSealed)

    static int32_t Increment(int32_t& location) { return __atomic_add_fetch(&location, 1, __ATOMIC_SEQ_CST); }
    static int64_t Increment(int64_t& location) { return __atomic_add_fetch(&location, 1, __ATOMIC_SEQ_CST); }
    static int32_t Decrement(int32_t& location) { return __atomic_sub_fetch(&location, 1, __ATOMIC_SEQ_CST); }
    static int64_t Decrement(int64_t& location) { return __atomic_sub_fetch(&location, 1, __ATOMIC_SEQ_CST); }
    // Wraps around on overflow, as the class library's does.
    static int32_t Add(int32_t& location, int32_t value)
    {
        return static_cast<int32_t>(__atomic_add_fetch(reinterpret_cast<uint32_t*>(&location), static_cast<uint32_t>(value),
                                                       __ATOMIC_SEQ_CST));
    }
    static int64_t Add(int64_t& location, int64_t value)
    {
        return static_cast<int64_t>(__atomic_add_fetch(reinterpret_cast<uint64_t*>(&location), static_cast<uint64_t>(value),
                                                       __ATOMIC_SEQ_CST));
    }
    static int32_t Exchange(int32_t& location, int32_t value)
    {
        return __atomic_exchange_n(&location, value, __ATOMIC_SEQ_CST);
    }
    static int64_t Exchange(int64_t& location, int64_t value)
    {
        return __atomic_exchange_n(&location, value, __ATOMIC_SEQ_CST);
    }
    static int32_t CompareExchange(int32_t& location, int32_t value, int32_t comparand)
    {
        __atomic_compare_exchange_n(&location, &comparand, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
        return comparand;
    }
    static int64_t CompareExchange(int64_t& location, int64_t value, int64_t comparand)
    {
        __atomic_compare_exchange_n(&location, &comparand, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
        return comparand;
    }
    // 64-bit reads that never tear.
    static int64_t Read(int64_t& location) { return __atomic_load_n(&location, __ATOMIC_SEQ_CST); }

    // References compare by identity, as the class library's reference comparison does.
    template <class T>
    static Ref<T> Exchange(Ref<T>& location, Ref<T> value)
    {
        return Ref<T>::FromObject(__atomic_exchange_n(Slot(location), value.GetObject(), __ATOMIC_SEQ_CST));
    }
    template <class T>
    static Ref<T> CompareExchange(Ref<T>& location, Ref<T> value, Ref<T> comparand)
    {
        Object* expected = comparand.GetObject();
        __atomic_compare_exchange_n(Slot(location), &expected, value.GetObject(), false, __ATOMIC_SEQ_CST,
                                    __ATOMIC_SEQ_CST);
        return Ref<T>::FromObject(expected);
    }

    MIREL_METHOD_SIG(Increment, int32_t (*)(int32_t&))
    MIREL_METHOD_SIG(Increment, int64_t (*)(int64_t&))
    MIREL_METHOD_SIG(Decrement, int32_t (*)(int32_t&))
    MIREL_METHOD_SIG(Decrement, int64_t (*)(int64_t&))
    MIREL_METHOD_SIG(Add, int32_t (*)(int32_t&, int32_t))
    MIREL_METHOD_SIG(Add, int64_t (*)(int64_t&, int64_t))
    MIREL_METHOD_SIG(Exchange, int32_t (*)(int32_t&, int32_t))
    MIREL_METHOD_SIG(Exchange, int64_t (*)(int64_t&, int64_t))
    MIREL_METHOD_SIG(Exchange, Ref<Object> (*)(Ref<Object>&, Ref<Object>))
    MIREL_METHOD_SIG(CompareExchange, int32_t (*)(int32_t&, int32_t, int32_t))
    MIREL_METHOD_SIG(CompareExchange, int64_t (*)(int64_t&, int64_t, int64_t))
    MIREL_METHOD_SIG(CompareExchange, Ref<Object> (*)(Ref<Object>&, Ref<Object>, Ref<Object>))
    MIREL_METHOD(Read)

private:
    Interlocked() = delete;

    // A Ref is exactly one object pointer (ManagedObject.h).
    template <class T>
    static Object** Slot(Ref<T>& location)
    {
        static_assert(sizeof(Ref<T>) == sizeof(Object*) && std::is_standard_layout_v<Ref<T>>);
        return reinterpret_cast<Object**>(&location);
    }
};

} // namespace System::Threading
