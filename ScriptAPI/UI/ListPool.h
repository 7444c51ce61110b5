#pragma once

#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/UI/ObjectPool.h"

// MirelEngine.UI.ListPool: one pool of lists per element type, made on first use and shared by
// every caller of that type. A list comes back cleared but keeps its capacity, so the per-frame
// paths that borrow lists stop allocating once the pool is warm. Main thread only.
namespace MirelEngine::UI
{

template <class T>
class ListPool final : public System::Object
{
    MIREL_GENERIC_CLASS(ListPool, System::Object, "MirelEngine.UI", "ListPool", T)

    using ItemList = System::Collections::Generic::List<T>;
    using Pool = ObjectPool<Ref<ItemList>>;

    MIREL_STATIC_FIELD_F(Ref<Pool>, s_ListPool, Mirel::ScriptRuntime::kFieldPrivate);

    static Ref<ItemList> Get() { return SharedPool()->Get(); }
    static void Release(Ref<ItemList> toRelease) { SharedPool()->Release(toRelease); }
    MIREL_METHOD(Get)
    MIREL_METHOD(Release)

private:
    static void ClearList(Ref<ItemList> list) { list->Clear(); }
    static Ref<Pool> SharedPool()
    {
        Ref<Pool>& pool = s_ListPool.Value();
        if (pool.IsNull())
            pool = Mirel::ScriptRuntime::New<Pool>(nullptr, Pool::Action::template Bind<&ListPool::ClearList>());
        return pool;
    }
};

// A list borrowed from its pool for a scope and handed back on every way out of it, also when
// something in the scope raises.
template <class T>
class PooledList
{
public:
    using ItemList = typename ListPool<T>::ItemList;

    PooledList() : m_List(ListPool<T>::Get()) {}
    ~PooledList() { ListPool<T>::Release(m_List); }
    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;

    ItemList* operator->() const { return m_List.Get(); }
    ItemList& operator*() const { return *m_List; }
    T& operator[](int32_t index) const { return (*m_List)[index]; }
    const Ref<ItemList>& Get() const { return m_List; }

private:
    Ref<ItemList> m_List;
};

} // namespace MirelEngine::UI
