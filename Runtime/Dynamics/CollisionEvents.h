#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// The trigger, collision and broken-joint events a physics step reports, kept until they are delivered.

class Collider;
class Rigidbody;

// What the physics manager collects from a step's reports and delivers to game objects after the
// pose write-back: trigger events, collision records and broken joints, and the trigger pairs that
// live from one step to the next. Owned by the manager; main thread only (the kit reports inside
// fetchResults on the thread that fetches). The buffers keep their capacity, so a step that reports
// nothing new allocates nothing.

// One contact point of a collision record: the two colliders, the point and the normal as the kit
// reports it for the pair.
struct ContactRecord
{
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f point;
    Vector3f normal;
};

// One reported shape pair of the step: what "OnCollisionEnter", "OnCollisionStay" and
// "OnCollisionExit" carry (parameter kind 100004). Delivered to the first object as it is and to
// the second with `reversed` set; the script-side record is built from it per receiver.
struct CollisionRecord
{
    static constexpr uint32_t kMaxContacts = 16;

    // The kit's pair events: 4 touch found, 8 touch persists, 16 touch lost.
    uint32_t events = 0;
    bool reversed = false;
    // Null for a static actor.
    Rigidbody* rigidbody0 = nullptr;
    Rigidbody* rigidbody1 = nullptr;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    // The sum of the contacts' impulses.
    Vector3f impulse;
    // Actor 0's velocity minus actor 1's (a static actor counts as at rest).
    Vector3f relativeVelocity;
    uint32_t contactCount = 0;
    ContactRecord contacts[kMaxContacts];

    // The other side's body and collider, and the relative velocity, as the receiver sees them.
    Rigidbody* OtherRigidbody() const { return reversed ? rigidbody0 : rigidbody1; }
    Collider* OtherCollider() const { return reversed ? collider0 : collider1; }
    // The other object's velocity minus the receiver's.
    Vector3f RelativeVelocityForReceiver() const { return reversed ? relativeVelocity : -relativeVelocity; }
    // The contact normal as the receiver sees it (negated for the second receiver).
    Vector3f NormalForReceiver(uint32_t index) const
    {
        return reversed ? -contacts[index].normal : contacts[index].normal;
    }
};

// A trigger report of the step: the kit's status (4 touch found, 16 touch lost) and the colliders.
struct TriggerEvent
{
    uint32_t status = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

// A live or ended trigger pair, keyed by the creation serials of its two shapes (trigger, other),
// which the kit never reuses: the order of the pairs, and so of the messages, is the same in every
// run, and a shape made at a freed shape's address is never taken for it.
struct TriggerPairKey
{
    uint64_t trigger = 0;
    uint64_t other = 0;

    friend bool operator<(const TriggerPairKey& a, const TriggerPairKey& b)
    {
        return a.trigger != b.trigger ? a.trigger < b.trigger : a.other < b.other;
    }
    friend bool operator==(const TriggerPairKey& a, const TriggerPairKey& b)
    {
        return a.trigger == b.trigger && a.other == b.other;
    }
};

// An ordered map of trigger pairs with the keys of its ended entries, which are erased at the end
// of the step. Sorted in a contiguous array: lookups halve, walks run in key order, and the array
// keeps its capacity.
class TriggerPairMap
{
public:
    struct Entry
    {
        TriggerPairKey key;
        bool removed = false;
        Collider* trigger = nullptr;
        Collider* other = nullptr;
    };

    // Null when the key has no entry (ended or not).
    Entry* Find(const TriggerPairKey& key);
    // Makes the entry live with the two colliders, inserting it when missing.
    void InsertOrRefresh(const TriggerPairKey& key, Collider* trigger, Collider* other);
    // Marks a live entry ended and queues its key; an ended entry is left alone.
    void End(Entry& entry);
    // Erases the queued entries that are still ended (a pair ended and entered again survives).
    void EraseRemoved();
    void Clear();
    size_t Size() const { return m_Entries.size(); }
    Entry& At(size_t index) { return m_Entries[index]; }

private:
    dynamic_array<Entry> m_Entries{kMemPhysics};
    dynamic_array<TriggerPairKey> m_Erase{kMemPhysics};
};

struct PhysicsEventBuffers
{
    dynamic_array<TriggerEvent> triggerEvents{kMemPhysics};
    dynamic_array<CollisionRecord> collisions{kMemPhysics};
    dynamic_array<InstanceID> brokenJoints{kMemPhysics};
    // Pairs for which "OnTriggerStay" is sent every step, and the other live pairs.
    TriggerPairMap stayPairs;
    TriggerPairMap plainPairs;
};
