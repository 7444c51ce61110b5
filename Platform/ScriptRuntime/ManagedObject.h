#pragma once

#include "Platform/ScriptRuntime/RuntimeTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The root of every managed object and the handle that script code holds objects through.
//
// Layout: every managed object starts with a 16-byte header, the C++ vtable pointer then the
// RuntimeClass*. Objects live on the collector's heap and are never freed by hand; a managed
// object is made only through the runtime (New<T>, RuntimeApiObjectNew), never on the stack or
// with operator new.
namespace Mirel::ScriptRuntime
{

// Selects the constructor that installs the vtable and runs no constructor body: allocation
// without construction. Member initialisers still apply, so they must not depend on order.
struct UninitializedTag
{
};

// The class being constructed on this thread; the root constructor stores it into the header.
RuntimeClass* CurrentConstructionClass();

[[noreturn]] void ThrowNullReference();

template <class T>
class Ref;

} // namespace Mirel::ScriptRuntime

namespace System
{
class String;
class Type;

class Object
{
public:
    explicit Object(Mirel::ScriptRuntime::UninitializedTag)
        : m_Class(Mirel::ScriptRuntime::CurrentConstructionClass())
    {
    }
    Object()
        : m_Class(Mirel::ScriptRuntime::CurrentConstructionClass())
    {
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Mirel::ScriptRuntime::RuntimeClass* GetRuntimeClass() const { return m_Class; }
    static Mirel::ScriptRuntime::RuntimeClass* StaticClass();
    // The reflection type object of the object's class.
    Type* GetType() const;

    // Run once, on the main thread, by the finaliser pass after the object became unreachable.
    virtual void Finalize() {}
    virtual bool Equals(Object* other) { return other == this; }
    virtual int32_t GetHashCode();
    // The object's text form: the full name of its class unless the class says otherwise.
    virtual Mirel::ScriptRuntime::Ref<String> ToString();

private:
    Mirel::ScriptRuntime::RuntimeClass* m_Class;
};

// A pointer-sized integer: the way managed classes hold a native pointer the collector must not
// follow.
struct IntPtr
{
    void* value = nullptr;
};

} // namespace System

namespace Mirel::ScriptRuntime
{

static_assert(sizeof(System::Object) == 16, "the managed object header is 16 bytes");

// The layout of a twin of an engine object: the instance id at offset 16, the native pointer at
// offset 24. The parameterless constructor leaves both as they are, because the engine binds a
// twin before it runs the script's constructor.
class EngineObjectWrapper : public System::Object
{
public:
    explicit EngineObjectWrapper(UninitializedTag tag)
        : System::Object(tag)
    {
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
    EngineObjectWrapper() {}
#pragma GCC diagnostic pop

    // A layout only: the managed class "MirelEngine.Object" derives from it directly.
    static RuntimeClass* StaticClass() { return System::Object::StaticClass(); }

    // Without a default member initialiser (System::IntPtr has one): the parameterless constructor
    // must leave the native pointer the engine stored before it ran.
    struct NativePointer
    {
        void* value;
    };

    int32_t m_InstanceID;
    NativePointer m_CachedPtr;

    bool HasNativeObject() const { return m_CachedPtr.value != nullptr; }
};

// The test that makes a destroyed engine object compare equal to null.
bool IsEngineTwinClass(const RuntimeClass* klass);

// Two engine-object references: equal when both are null, when both are set and have the same
// instance id (so two wrappers of one object are equal, and a destroyed object equals itself), or
// when one is null and the other's engine object is gone. Reads the two fields only: scripts test
// engine references against null almost everywhere, so this never crosses into native code.
inline bool EngineObjectCompare(const EngineObjectWrapper* a, const EngineObjectWrapper* b)
{
    if (a == nullptr)
        return b == nullptr || !b->HasNativeObject();
    if (b == nullptr)
        return !a->HasNativeObject();
    return a->m_InstanceID == b->m_InstanceID;
}

template <class T>
inline constexpr bool kIsEngineTwinType = std::is_base_of_v<EngineObjectWrapper, T>;

inline bool IsAliveObject(const System::Object* object)
{
    if (object == nullptr)
        return false;
    if (IsEngineTwinClass(object->GetRuntimeClass()))
        return static_cast<const EngineObjectWrapper*>(object)->HasNativeObject();
    return true;
}

template <class T>
concept ManagedClassType = std::is_base_of_v<System::Object, T>;

// dynamic_cast between two parts of one object (its System::Object part and an interface's),
// remembered per thread and per pair of types for the vtable of the part cast from: one vtable
// stands for one class and one place in it, so the distance between the parts is fixed. The full
// cast walks the class hierarchy comparing type names; a remembered one is a load, a compare and
// an add. Every thread keeps its own answers, so none waits for another. The slots form pairs, so
// two classes whose vtables share a slot do not keep taking it from each other.
struct RememberedCastAnswer
{
    const void* vtable = nullptr;
    ptrdiff_t offset = 0;
};
inline constexpr ptrdiff_t kNoSuchPart = PTRDIFF_MIN;
inline constexpr size_t kRememberedCastSlots = 16;

template <class To, class From>
inline thread_local RememberedCastAnswer t_RememberedCasts[kRememberedCastSlots];

// The first slot of the pair a vtable's answer lives in.
inline size_t RememberedCastPair(const void* vtable)
{
    const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(vtable)) * 0x9E3779B97F4A7C15ull;
    return size_t(key >> 61) * 2;
}

// On a miss the answer goes first in its pair and the pair's former first answer second.
template <class To, class From>
[[gnu::noinline]] To* RememberCast(From* from, RememberedCastAnswer* pair, const void* vtable)
{
    To* found = dynamic_cast<To*>(from);
    pair[1] = pair[0];
    pair[0].offset = found != nullptr ? reinterpret_cast<char*>(found) - reinterpret_cast<char*>(from) : kNoSuchPart;
    pair[0].vtable = vtable;
    return found;
}

template <class To, class From>
To* RememberedDynamicCast(From* from)
{
    static_assert(!std::is_const_v<From> && std::is_polymorphic_v<From>);
    if (from == nullptr)
        return nullptr;
    const void* vtable;
    std::memcpy(&vtable, static_cast<const void*>(from), sizeof(vtable));
    RememberedCastAnswer* pair = &t_RememberedCasts<To, From>[RememberedCastPair(vtable)];
    const RememberedCastAnswer* answer = pair[0].vtable == vtable ? &pair[0]
                                         : pair[1].vtable == vtable ? &pair[1]
                                                                    : nullptr;
    if (answer == nullptr) [[unlikely]]
        return RememberCast<To>(from, pair, vtable);
    return answer->offset == kNoSuchPart ? nullptr : reinterpret_cast<To*>(reinterpret_cast<char*>(from) + answer->offset);
}

// A reference held by script code. Dereferencing null raises the managed NullReferenceException;
// a reference to a twin whose engine object was destroyed compares equal to null. It is exactly
// one pointer (to the start of the object, also for interfaces), trivially copyable, so the
// collector sees it wherever it lies on the managed heap, a stack or in static storage.
template <class T>
class Ref
{
public:
    constexpr Ref() = default;
    constexpr Ref(std::nullptr_t) {}
    Ref(T* object)
        : m_Object(ToObject(object))
    {
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other)
        : m_Object(other.GetObject())
    {
    }

    // From an object known to be of class T (or to implement it).
    static Ref FromObject(System::Object* object)
    {
        Ref result;
        result.m_Object = object;
        return result;
    }

    // The raw object, without the null test.
    System::Object* GetObject() const { return m_Object; }
    T* Get() const
    {
        if constexpr (ManagedClassType<T>)
            return static_cast<T*>(m_Object);
        else
            return RememberedDynamicCast<T>(m_Object);
    }
    T* operator->() const
    {
        if (m_Object == nullptr)
            ThrowNullReference();
        return Get();
    }
    T& operator*() const { return *operator->(); }

    // False for null and for a twin whose engine object is gone.
    explicit operator bool() const
    {
        if constexpr (kIsEngineTwinType<T>)
            return m_Object != nullptr && static_cast<const EngineObjectWrapper*>(m_Object)->HasNativeObject();
        else
            return IsAliveObject(m_Object);
    }
    bool IsNull() const { return m_Object == nullptr; }

private:
    static System::Object* ToObject(T* object)
    {
        if constexpr (ManagedClassType<T>)
            return object;
        else
            return RememberedDynamicCast<System::Object>(object);
    }

    System::Object* m_Object = nullptr;
};

// Engine-object comparison: two twins are equal when their instance ids are; a twin equals null
// when its engine object is gone; anything else compares by identity.
bool ReferenceEquals(const System::Object* a, const System::Object* b);

// References typed as engine objects take the field-only comparison without looking at classes.
template <class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b)
{
    if constexpr (kIsEngineTwinType<T> && kIsEngineTwinType<U>)
        return EngineObjectCompare(a.Get(), b.Get());
    else
        return ReferenceEquals(a.GetObject(), b.GetObject());
}
template <class T>
bool operator==(const Ref<T>& a, std::nullptr_t)
{
    return !a;
}

} // namespace Mirel::ScriptRuntime

// Managed namespaces see Ref as their own.
namespace System
{
using Mirel::ScriptRuntime::Ref;
}
namespace MirelEngine
{
using Mirel::ScriptRuntime::Ref;
}
