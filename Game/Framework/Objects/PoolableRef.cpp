#include "Game/Framework/Objects/PoolableRef.h"

#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{

void PoolableRefBase::Take(Ref<MirelEngine::Component> component)
{
    if (!component)
        return;
    target = component;
    poolable = component->GetComponent<Poolable>();
    generation = poolable ? poolable->get_generation() : 0;
}

Ref<MirelEngine::Component> PoolableRefBase::Resolve() const
{
    if (!target)
        return nullptr;
    if (!poolable || poolable->get_generation() == generation)
        return target;
    return nullptr;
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
