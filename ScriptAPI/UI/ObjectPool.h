#pragma once

#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/Collections/ManagedStack.h"
#include "ScriptAPI/Core/Debug.h"

#include <cstdint>

// MirelEngine.UI.ObjectPool: a stack of reusable objects with optional actions run on taking and
// on giving back. Get makes a new object only when none waits. A release of the object that is
// already on top of the stack is a double release: it is logged and the object is not pushed a
// second time, so two later Gets never hand one object to two owners. A release of an object
// deeper in the stack is not detected; callers release every object exactly once. Main thread
// only.
namespace MirelEngine::UI
{
using Mirel::ScriptRuntime::Ref;

// The class a pool of T makes: T is a reference to it (the open definition makes nothing).
template <class T>
struct PooledItemOf
{
    using Type = System::Object;
};
template <class T>
struct PooledItemOf<Ref<T>>
{
    using Type = T;
};

template <class T>
class ObjectPool final : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(ObjectPool, System::Object, "MirelEngine.UI", "ObjectPool", T)

    using Item = typename PooledItemOf<T>::Type;
    using Action = Mirel::ScriptRuntime::Delegate<void(T)>;
    using ItemStack = System::Collections::Generic::Stack<T>;

    static constexpr const char* kDoubleReleaseError =
        "An object was released to its pool twice; the second release is ignored.";

    ObjectPool() {}
    ObjectPool(Ref<Action> actionOnGet, Ref<Action> actionOnRelease)
    {
        m_ActionOnGet = actionOnGet;
        m_ActionOnRelease = actionOnRelease;
    }

    MIREL_FIELD_F(Ref<ItemStack>, m_Stack, Mirel::ScriptRuntime::kFieldPrivate) = ItemStack::New();
    MIREL_FIELD_F(Ref<Action>, m_ActionOnGet, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Action>, m_ActionOnRelease, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, countAll, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    int32_t get_countAll() { return countAll; }
    int32_t get_countInactive() { return m_Stack->Count(); }
    int32_t get_countActive() { return countAll - get_countInactive(); }

    T Get()
    {
        T item;
        if (m_Stack->Count() == 0)
        {
            item = Mirel::ScriptRuntime::New<Item>();
            ++countAll;
        }
        else
            item = m_Stack->Pop();
        if (!m_ActionOnGet.IsNull())
            m_ActionOnGet->Invoke(item);
        return item;
    }
    void Release(const T& item)
    {
        if (m_Stack->Count() > 0 && m_Stack->Peek().GetObject() == item.GetObject())
        {
            MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(kDoubleReleaseError)));
            return;
        }
        if (!m_ActionOnRelease.IsNull())
            m_ActionOnRelease->Invoke(item);
        m_Stack->Push(item);
    }

    MIREL_METHOD(get_countAll)
    MIREL_METHOD(get_countInactive)
    MIREL_METHOD(get_countActive)
    MIREL_METHOD(Get)
    MIREL_METHOD(Release)
};

} // namespace MirelEngine::UI
