#pragma once

#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Game/Framework/Objects/Poolable.h"

// A reference to a component on a pooled object that lapses once the object has gone back to
// its pool or been handed out again. It keeps the pool marker's count from when it was set: the
// Poolable's generation (moved on at each return), or the PoolableObject's use count (moved on at
// each spawn); a reference reads as null when the count has moved on or the object is parked.
// Objects without a pool marker behave as plain engine references, which a caller must allow
// when setting it. A value: copies are independent, and reading never changes the stored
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
    // The marker of ObjectSpawner's pools; generation then holds its use count.
    MIREL_FIELD(Ref<PoolableObject>, poolMarker);

    // The target while it lives, is not parked and its object was not recycled; null otherwise.
    Ref<MirelEngine::Component> Resolve() const;
    // The platform's static object equality of the resolved reference and the argument.
    bool Equals(Ref<System::Object> other) const;
    // The target's instance id XOR the generation; NullReferenceException without a target.
    int32_t GetHashCode() const;
    void Clear();

protected:
    // A missing or dead component clears the reference. One without a pool marker is kept either
    // way, but is an error unless allowUnpooled: the caller expected an object that lapses.
    void Take(Ref<MirelEngine::Component> component, bool allowUnpooled);
};

template <class T>
struct PoolableRef : PoolableRefBase
{
    PoolableRef() = default;
    PoolableRef(Ref<T> component) { Take(Ref<MirelEngine::Component>(component), false); }
    PoolableRef(std::nullptr_t) {}

    void Set(Ref<T> component, bool allowUnpooled) { Take(Ref<MirelEngine::Component>(component), allowUnpooled); }
    void Set(Ref<T> component) { Set(component, false); }
    Ref<T> Get() const { return Ref<T>::FromObject(Resolve().GetObject()); }
    operator Ref<T>() const { return Get(); }

    // Engine-object equality of the resolved reference: a destroyed object equals null.
    friend bool operator==(const PoolableRef& a, const Ref<T>& b) { return a.Get() == b; }
    friend bool operator==(const Ref<T>& a, const PoolableRef& b) { return a == b.Get(); }
};
static_assert(sizeof(PoolableRef<MirelEngine::Component>) == sizeof(PoolableRefBase));

} // namespace Tarnwell
