#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/Collections/ManagedQueue.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Core/Object.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

// A queue of reusable engine objects (meshes, display items) that the modelling kit's display
// components take from and give back to, so that they do not make and destroy engine objects at
// every rebuild. Objects beyond the pool's size, and every object when the pool is emptied, are
// destroyed.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

template <class T>
class RecyclePool : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(RecyclePool, System::Object, "Kits.MeshModelling", "RecyclePool", T)
    using CreateCallback = Mirel::ScriptRuntime::Delegate<Ref<T>()>;
    using DestroyCallback = Mirel::ScriptRuntime::Delegate<void(Ref<T>)>;
    using ItemQueue = System::Collections::Generic::Queue<Ref<T>>;

    RecyclePool() { items = Ref<ItemQueue>(ItemQueue::New()); }
    // A null destroyItem destroys at once; min(initialCount, maxSize) objects are made now.
    RecyclePool(int32_t initialCount, int32_t size, Ref<CreateCallback> create, Ref<DestroyCallback> destroy)
        : RecyclePool()
    {
        maxSize = size;
        createItem = create;
        destroyItem = destroy;
        const int32_t count = std::min(initialCount, size);
        for (int32_t i = 0; i < count; ++i)
            items->Enqueue(Make());
    }

    MIREL_FIELD(int32_t, maxSize) = 0;
    MIREL_FIELD(Ref<CreateCallback>, createItem);
    MIREL_FIELD(Ref<DestroyCallback>, destroyItem);
    MIREL_FIELD(Ref<ItemQueue>, items);

    static Ref<RecyclePool> Create(int32_t initialCount, int32_t size, Ref<CreateCallback> create,
                                   Ref<DestroyCallback> destroy)
    {
        return Ref<RecyclePool>(Mirel::ScriptRuntime::New<RecyclePool>(initialCount, size, create, destroy));
    }

    // The oldest queued object, or a new one when none is queued or the queued one was destroyed
    // elsewhere.
    Ref<T> Take()
    {
        if (items->get_Count() > 0)
        {
            Ref<T> item = items->Dequeue();
            if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(item.Get())))
                return item;
        }
        return Make();
    }
    // A full pool destroys the object at once (not through destroyItem).
    void Give(Ref<T> item)
    {
        if (items->get_Count() >= maxSize)
            MirelEngine::Object::ObjectDestroyImmediateOneArg(Ref<MirelEngine::Object>(item.Get()));
        else
            items->Enqueue(item);
    }
    void Empty()
    {
        for (int32_t left = items->get_Count(); left > 0; --left)
        {
            Ref<T> item = items->Dequeue();
            if (destroyItem.IsNull())
                MirelEngine::Object::ObjectDestroyImmediateOneArg(Ref<MirelEngine::Object>(item.Get()));
            else
                destroyItem->Invoke(item);
        }
    }
    void Dispose() { Empty(); }
    int32_t Count() const { return items->get_Count(); }
    MIREL_METHOD(Take)
    MIREL_METHOD(Give)
    MIREL_METHOD(Empty)
    MIREL_METHOD(Dispose)

private:
    Ref<T> Make()
    {
        if (!createItem.IsNull())
            return createItem->Invoke();
        if constexpr (std::is_base_of_v<MirelEngine::ScriptableObject, T>)
            return MirelEngine::ScriptableObject::CreateInstance<T>();
        else
            return Ref<T>(Mirel::ScriptRuntime::New<T>());
    }
};
} // namespace Kits::MeshModelling
