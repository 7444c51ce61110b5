#include "Runtime/ParticleSystem/CollisionEvents.h"

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <utility>

void CollisionEventBuffers::Init(ParticleStore& store)
{
    for (auto& events : store.collisionEvents)
        events.clear();
    store.currentEventBuffer = 0;
}

void CollisionEventBuffers::Free(ParticleStore& store)
{
    for (auto& events : store.collisionEvents)
        events = dynamic_array<ParticleCollisionEvent>();
}

void CollisionEventBuffers::Push(ParticleStore& store, const ParticleCollisionEvent& event)
{
    // Doubling growth; a list on storage it does not own is copied into storage of its own.
    store.collisionEvents[store.currentEventBuffer & 1].push_back(event);
}

void CollisionEventBuffers::SortCurrent(ParticleStore& store)
{
    dynamic_array<ParticleCollisionEvent>& events = store.collisionEvents[store.currentEventBuffer & 1];
    std::sort(events.begin(), events.end(),
              [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) { return a.bodyId < b.bodyId; });
}

void CollisionEventBuffers::Swap(ParticleStore& store)
{
    store.currentEventBuffer = (store.currentEventBuffer + 1) & 1;
    store.collisionEvents[store.currentEventBuffer] = dynamic_array<ParticleCollisionEvent>();
}

void CollisionEventBuffers::SendMessages(ParticleStore& store, ParticleSystem& system)
{
    dynamic_array<ParticleCollisionEvent>& pending = store.collisionEvents[(store.currentEventBuffer + 1) & 1];
    if (pending.empty())
        return;
    // A handler that restarts the system swaps and frees these lists: walk a list of our own.
    const dynamic_array<ParticleCollisionEvent> events = std::move(pending);
    const GameObject* own = system.GetGameObjectPtr();
    if (own == nullptr)
        return;
    // Each message may destroy either side: both are looked up again for every body.
    const InstanceID ownId = own->GetInstanceID();
    int32_t remembered = -1;
    for (const ParticleCollisionEvent& event : events)
    {
        if (event.bodyId == remembered)
            continue;
        auto* body = dynamic_cast<Component*>(FindObjectInInstanceIDMap(event.bodyId));
        GameObject* hit = body != nullptr ? body->GetGameObjectPtr() : nullptr;
        if (hit == nullptr)
            continue; // gone since the collision: no message, and the next event asks again
        auto* self = dynamic_cast<GameObject*>(FindObjectInInstanceIDMap(ownId));
        if (self == nullptr)
            return; // the system's own game object went with an earlier handler
        remembered = event.bodyId;
        const InstanceID hitId = hit->GetInstanceID();
        MessagePayload toSelf = MessagePayload::Pointer(GameObject::kClassID, hit);
        self->SendMessage(kOnParticleCollision, toSelf);
        self = dynamic_cast<GameObject*>(FindObjectInInstanceIDMap(ownId));
        auto* target = dynamic_cast<GameObject*>(FindObjectInInstanceIDMap(hitId));
        if (self != nullptr && target != nullptr)
        {
            MessagePayload toHit = MessagePayload::Pointer(GameObject::kClassID, self);
            target->SendMessage(kOnParticleCollision, toHit);
        }
    }
}
