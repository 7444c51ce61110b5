#include "Game/Framework/Objects/PoolableRef.h"

#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{
namespace
{
constexpr const char* kUnpooledText = "PoolableRef: the object has no pool marker, so the reference never lapses: ";

// A parked Poolable sits under its pool object, which sits under one of the two pool roots.
bool IsParked(const Ref<Poolable>& poolable)
{
    Ref<MirelEngine::Transform> pool = poolable->get_transform()->get_parent();
    if (!pool)
        return false;
    Ref<MirelEngine::Transform> root = pool->get_parent();
    return root && (root == Poolable::GetSceneRoot() || root == Poolable::GetPersistentRoot());
}
} // namespace

void PoolableRefBase::Clear()
{
    poolable = nullptr;
    poolMarker = nullptr;
    generation = 0;
    target = nullptr;
}

void PoolableRefBase::Take(Ref<MirelEngine::Component> component, bool allowUnpooled)
{
    Clear();
    if (!component)
        return;
    target = component;
    poolMarker = component->GetComponent<PoolableObject>();
    if (poolMarker)
    {
        generation = poolMarker->get_timesUsed();
        return;
    }
    poolable = component->GetComponent<Poolable>();
    if (poolable)
    {
        generation = poolable->get_generation();
        return;
    }
    if (!allowUnpooled)
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(
            System::String::Concat(Ref<System::String>(System::String::New(kUnpooledText)),
                                   component->get_gameObject()->get_name())
                .Get()));
}

Ref<MirelEngine::Component> PoolableRefBase::Resolve() const
{
    if (!target)
        return nullptr;
    if (poolMarker)
        return poolMarker->get_timesUsed() == generation && !poolMarker->get_isParked() ? target : nullptr;
    if (!poolable)
        return target;
    return poolable->get_generation() == generation && !IsParked(poolable) ? target : nullptr;
}

bool PoolableRefBase::Equals(Ref<System::Object> other) const
{
    Ref<MirelEngine::Component> resolved = Resolve();
    if (resolved.GetObject() == other.GetObject())
        return true;
    if (resolved.IsNull() || other.IsNull())
        return false;
    return resolved->Equals(other.GetObject());
}

int32_t PoolableRefBase::GetHashCode() const
{
    return target->EngineObjectGetInstanceID() ^ generation;
}

} // namespace Tarnwell
