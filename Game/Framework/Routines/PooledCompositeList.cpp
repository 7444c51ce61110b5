#include "Game/Framework/Routines/PooledCompositeList.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

Ref<PooledCompositeList> PooledCompositeList::Get()
{
    if (pool.IsNull())
        pool = Pool::New();
    if (pool->Count() == 0)
    {
        Ref<PooledCompositeList> list = SR::New<PooledCompositeList>();
        list->items = Items::New();
        list->items->_items = Items::Items::New(kInitialCapacity);
        return list;
    }
    Ref<PooledCompositeList> list = pool->Pop();
    list->pooled = false;
    return list;
}

void PooledCompositeList::Add(Ref<System::Object> item)
{
    if (index != -1)
        SR::Raise<System::InvalidOperationException>("Cannot add to a composite list while it is being enumerated.");
    items->Add(item);
}

bool PooledCompositeList::MoveNext()
{
    ++index;
    return index < items->Count();
}

Ref<System::Object> PooledCompositeList::get_Current()
{
    if (index < 0 || index >= items->Count())
        SR::Raise<System::InvalidOperationException>();
    return (*items)[index];
}

void PooledCompositeList::Reset()
{
    if (pooled)
        SR::Raise<System::InvalidOperationException>("The composite list has already been released to its pool.");
    items->Clear();
    index = -1;
    pooled = true;
    if (pool.IsNull())
        pool = Pool::New();
    pool->Push(this);
}

} // namespace Tarnwell
