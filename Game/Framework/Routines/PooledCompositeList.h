#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/Collections/ManagedStack.h"

// The short-lived list of things to wait for that dependency declarations build, recycled through
// one static pool so that steady-state declarations allocate nothing. The list is its own
// enumerator; the routine walk that reaches its end hands it back through Reset. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class PooledCompositeList : public System::Object,
                            public System::Collections::IEnumerable,
                            public System::Collections::IEnumerator
{
    MIREL_CLASS(PooledCompositeList, System::Object, "Tarnwell", "PooledCompositeList")
    MIREL_IMPLEMENTS(System::Collections::IEnumerable)
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)

    using Items = System::Collections::Generic::List<Ref<System::Object>>;
    using Pool = System::Collections::Generic::Stack<Ref<PooledCompositeList>>;
    static constexpr int32_t kInitialCapacity = 10;

    // The most recently released list, or a new one.
    static Ref<PooledCompositeList> Get();

    // InvalidOperationException while the list is being enumerated.
    void Add(Ref<System::Object> item);
    int32_t get_Count() { return items->Count(); }
    Ref<System::Collections::IEnumerator> GetEnumerator() override { return this; }
    bool MoveNext() override;
    // InvalidOperationException outside the entries.
    Ref<System::Object> get_Current() override;
    // Release: clears the list and puts it back in the pool. A list already in the pool refuses
    // with InvalidOperationException, so it cannot be handed out twice.
    void Reset() override;
    void Release() { Reset(); }
    MIREL_METHOD(Add)
    MIREL_METHOD(get_Count)
    MIREL_METHOD(GetEnumerator)
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)

    MIREL_FIELD_F(Ref<Items>, items, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, index, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(bool, pooled, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Pool>, pool, Mirel::ScriptRuntime::kFieldPrivate);

    bool IsPooled() const { return pooled; }
    // The pool's size, for tests and benchmarks.
    static int32_t PoolCount() { return pool.IsNull() ? 0 : pool->Count(); }
};

} // namespace Tarnwell
