#pragma once

#include "Game/Framework/Objects/Poolable.h"

// A reference to a component on a pooled object that lapses once the object has gone back to
// its pool and been handed out again: it keeps the Poolable's generation from when it was made,
// and reads as null when the generation has moved on. Objects without a Poolable behave as plain
// engine references. A value: copies are independent, and reading never changes the stored
// reference. Main thread only.
namespace Tarnwell
{

// The stored form, one managed value type for every component type.
struct PoolableRefBase
{
    MIREL_VALUE_TYPE(PoolableRefBase, "Tarnwell", "PoolableRef")
    MIREL_FIELD(Ref<Poolable>, poolable);
    MIREL_FIELD(int32_t, generation);
    MIREL_FIELD(Ref<MirelEngine::Component>, target);

    // The target while it lives and its object was not recycled; null otherwise.
    Ref<MirelEngine::Component> Resolve() const;
    // The platform's static object equality of the resolved reference and the argument.
    bool Equals(Ref<System::Object> other) const;
    // The target's instance id XOR the generation; NullReferenceException without a target.
    int32_t GetHashCode() const;

protected:
    void Take(Ref<MirelEngine::Component> component);
};

template <class T>
struct PoolableRef : PoolableRefBase
{
    PoolableRef() = default;
    PoolableRef(Ref<T> component) { Take(Ref<MirelEngine::Component>(component)); }
    PoolableRef(std::nullptr_t) {}

    Ref<T> Get() const { return Ref<T>::FromObject(Resolve().GetObject()); }
    operator Ref<T>() const { return Get(); }

    // Engine-object equality of the resolved reference: a destroyed object equals null.
    friend bool operator==(const PoolableRef& a, const Ref<T>& b) { return a.Get() == b; }
    friend bool operator==(const Ref<T>& a, const PoolableRef& b) { return a == b.Get(); }
};
static_assert(sizeof(PoolableRef<MirelEngine::Component>) == sizeof(PoolableRefBase));

} // namespace Tarnwell
