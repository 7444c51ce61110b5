/*
 * Queues claimed destroy requests while at least one scope is open and carries them out when the
 * count of open scopes falls to zero. DeferDestructionIfClaimed fills the queue,
 * IsDestructionDeferred lets walks skip what is in it or below it, and the outermost scope's
 * destructor empties it. The scope count, the test and the queue are shared state without a lock.
 */
#include "Runtime/BaseClasses/DeferredDestruction.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <vector>

namespace
{
struct DeferredDestroy
{
    InstanceID instanceID;
    bool skipDependencyCheck;
};

int32_t s_OpenScopes = 0;
DestructionDeferralTest s_Test = nullptr;
// By id: a queued object may still go another way (its scene unloaded) before the flush.
std::vector<DeferredDestroy> s_Queue;

bool IsQueued(InstanceID instanceID)
{
    return std::any_of(s_Queue.begin(), s_Queue.end(),
                       [instanceID](const DeferredDestroy& entry) { return entry.instanceID == instanceID; });
}

void DestroyQueued()
{
    // Taken before destroying: OnDisable and OnDestroy may open scopes and queue more.
    while (!s_Queue.empty())
    {
        std::vector<DeferredDestroy> queue;
        queue.swap(s_Queue);
        for (const DeferredDestroy& entry : queue)
            DestroyObjectHighLevel(FindObjectInInstanceIDMap(entry.instanceID), entry.skipDependencyCheck);
    }
}
} // namespace

DestructionDeferralScope::DestructionDeferralScope()
{
    ++s_OpenScopes;
}

DestructionDeferralScope::~DestructionDeferralScope()
{
    // The count is already zero when the queue is destroyed, so DeferDestructionIfClaimed declines
    // these calls and they are not queued again. A scope opened and closed by one of their
    // callbacks flushes its own requests before control returns here.
    if (--s_OpenScopes == 0)
        DestroyQueued();
}

void SetDestructionDeferralTest(DestructionDeferralTest test)
{
    s_Test = test;
}

bool IsDestructionDeferralOpen()
{
    return s_OpenScopes > 0;
}

bool IsAnyDestructionDeferred()
{
    return !s_Queue.empty();
}

bool IsDestructionDeferred(const Object& object)
{
    if (s_Queue.empty())
        return false;
    if (IsQueued(object.GetInstanceID()))
        return true;
    const GameObject* gameObject = nullptr;
    if (IsDerivedFrom(object, GameObject::kClassID))
        gameObject = static_cast<const GameObject*>(&object);
    else if (IsDerivedFrom(object, Component::kClassID))
        gameObject = static_cast<const Component&>(object).GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (gameObject != nullptr && gameObject != &object && IsQueued(gameObject->GetInstanceID()))
        return true;
    // Starts at the parent, as the object's own game object was tested above: with A over B over C
    // and only A queued, a component of C answers true.
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        const GameObject* owner = parent->GetGameObjectPtr();
        if (owner != nullptr && IsQueued(owner->GetInstanceID()))
            return true;
    }
    return false;
}

bool DeferDestructionIfClaimed(Object& object, bool skipDependencyCheck)
{
    if (s_OpenScopes == 0 || s_Test == nullptr)
        return false;
    if (!IsDerivedFrom(object, GameObject::kClassID) && !IsDerivedFrom(object, Component::kClassID))
        return false;
    if (!s_Test(object))
        return false;
    // A repeated request keeps the first one's skipDependencyCheck and its place, and still
    // answers true so that the caller leaves the object alone.
    if (!IsQueued(object.GetInstanceID()))
        s_Queue.push_back(DeferredDestroy {object.GetInstanceID(), skipDependencyCheck});
    return true;
}
