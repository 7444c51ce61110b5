/*
 * Finds a component's Rigidbody and remembers it in a ComponentCache on the same game object,
 * added on first use.
 */
#include "Game/Framework/Utilities/Scene/ComponentCache.h"

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Physics/Rigidbody.h"

namespace Tarnwell
{

Ref<MirelEngine::Rigidbody> ComponentCache::Get(Ref<MirelEngine::Component> component)
{
    if (component == nullptr)
        return nullptr;
    Ref<ComponentCache> cache = component->GetComponent<ComponentCache>();
    // A null cached body is not a hit, so the search runs again and can find a Rigidbody added
    // later.
    if (!(cache == nullptr) && !(cache->cached == nullptr))
        return cache->cached;
    Ref<MirelEngine::Rigidbody> found = component->GetComponent<MirelEngine::Rigidbody>();
    if (cache == nullptr)
        cache = component->get_gameObject()->AddComponent<ComponentCache>();
    cache->cached = found;
    return found;
}

} // namespace Tarnwell
