#pragma once

#include "Platform/PhysicsKit2D/PhysicsKit2D.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector2.h"

#include <cstdint>
#include <utility>

// The 2D world's contact listener: it turns the library's per-fixture contacts into one record per
// pair of colliders, and after each step sends the collision and trigger messages ("OnCollision
// Enter2D" and the others) in a fixed order to the bodies and colliders of each pair.

class Collider2D;
class Rigidbody2D;

// Where a pair's record stands.
enum ContactState2D : int32_t
{
    kContactDrop = 0,       // drop silently
    kContactEntered = 1,    // entered this step, enter not yet queued
    kContactEndedReported = 2,
    kContactEndedUnreported = 3,
    kContactTouching = 4,   // touching, enter queued
    kContactFixturesGone = 5, // a collider's fixtures were destroyed; exit owed
};

// One pair of colliders that touch or have just stopped. The A and B sides are the library
// contact's fixture order. The instance ids name the four components for the dispatch, which
// reaches only those still alive.
struct ContactRecord2D
{
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int32_t pointCount = 0;
    int32_t touchCount = 0;
    PhysicsKit2D::WorldManifold worldManifold;
    Vector2f relativeVelocity{0.0f, 0.0f};
    int32_t state = kContactDrop;
    // Set while a collision message goes to the A side: it chooses the script record's perspective.
    bool toFirst = false;
    bool isTrigger = false;
    bool reported = false;
    bool enabled = true;
    InstanceID rigidbodyAID = 0;
    InstanceID rigidbodyBID = 0;
    InstanceID colliderAID = 0;
    InstanceID colliderBID = 0;
};

// The pair of colliders a record belongs to, the lower instance id first.
struct ContactKey2D
{
    InstanceID first = 0;
    InstanceID second = 0;
    bool operator==(const ContactKey2D& other) const { return first == other.first && second == other.second; }
};

// The records by pair: open addressing from 32 buckets, doubling when more than half are in use and
// halving when fewer than a fifth are; erasing leaves a mark. Walking visits the buckets in order,
// which fixes the order of messages between pairs.
class ContactTable2D
{
public:
    ContactTable2D();

    ContactRecord2D* Find(const ContactKey2D& key);
    // The key's record, made empty when new.
    ContactRecord2D& FindOrInsert(const ContactKey2D& key, bool& inserted);
    void Erase(ContactRecord2D& record);
    // Shrinks when few buckets are in use; callers never hold records across it.
    void Compact();

    size_t GetBucketCount() const { return m_Buckets.size(); }
    size_t GetSize() const { return m_Used; }
    // The record of a bucket in use, else null.
    ContactRecord2D* RecordAt(size_t bucket);
    const ContactKey2D* KeyAt(size_t bucket) const;

    static uint32_t Hash(const ContactKey2D& key);

private:
    enum Status : uint8_t
    {
        kEmpty,
        kUsed,
        kErased,
    };
    struct Bucket
    {
        ContactKey2D key;
        ContactRecord2D record;
        Status status = kEmpty;
    };
    void Rehash(size_t bucketCount);

    dynamic_array<Bucket> m_Buckets;
    size_t m_Used = 0;
    size_t m_Erased = 0;
};

// Owned by the 2D physics state. Main thread only; the library calls it from inside its step.
class CollisionListener2D : public PhysicsKit2D::ContactListener
{
public:
    void BeginContact(PhysicsKit2D::Contact* contact) override;
    void EndContact(PhysicsKit2D::Contact* contact) override;
    void PreSolve(PhysicsKit2D::Contact* contact, const PhysicsKit2D::Manifold* oldManifold) override;
    void PostSolve(PhysicsKit2D::Contact*, const PhysicsKit2D::ContactImpulse*) override {}

    // The library drops every pair without a dynamic body before it asks the filter. After each
    // step this pass finds the pairs of a trigger with a kinematic body where neither body is
    // dynamic, and lets them begin and end like library contacts. Two static bodies never meet.
    void FindKinematicContacts(PhysicsKit2D::World& world);

    // Every record of the collider's pairs takes the state (kContactFixturesGone when exit messages
    // are owed, kContactDrop to drop them); its pending messages are cancelled.
    void MarkColliderContacts(const Collider2D& collider, int32_t state);
    // The body goes away: its records are erased and its pending messages cancelled.
    void DropRigidbodyContacts(const Rigidbody2D& body);
    // Sends the step's messages; the manager runs it with immediate destruction refused.
    void DispatchContactMessages();

    ContactTable2D& GetContactTable() { return m_Table; }
    // The records queued by the dispatch now running; empty outside it.
    const dynamic_array<ContactRecord2D>& GetPendingMessages() const { return m_Pending; }

private:
    void BeginPair(PhysicsKit2D::Fixture& fixtureA, PhysicsKit2D::Fixture& fixtureB, bool enabled);
    void EndPair(PhysicsKit2D::Fixture& fixtureA, PhysicsKit2D::Fixture& fixtureB);
    void SendQueued(size_t index);

    // A kinematic pass pair: the two fixtures and their colliders, the lower fixture address first.
    struct FixturePair
    {
        PhysicsKit2D::Fixture* a;
        PhysicsKit2D::Fixture* b;
        const Collider2D* colliderA;
        const Collider2D* colliderB;
    };

    ContactTable2D m_Table;
    dynamic_array<ContactRecord2D> m_Pending;
    dynamic_array<FixturePair> m_KinematicPairs;
    bool m_Walking = false;
};
