/*
 * Turns the touching and parting of fixtures into enter, stay and exit messages for pairs of
 * colliders. The library's callbacks and the polling in FindKinematicContacts both end in
 * BeginPair and EndPair, which count the touching fixture pairs and move the colliders' record in
 * m_Table from state to state. DispatchContactMessages then walks the table, advances the states
 * and queues copies in m_Pending, which SendQueued delivers. MarkColliderContacts and
 * DropRigidbodyContacts edit the table and the queue alike, so a change made inside a callback
 * also marks messages that are still waiting.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DState.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace
{
// Must be a power of two: the probes wrap with size - 1 as a bit mask, and the table only doubles
// or halves from here.
constexpr size_t kInitialBuckets = 32;

Collider2D* ColliderOf(const PhysicsKit2D::Fixture& fixture)
{
    return static_cast<Collider2D*>(PhysicsKit2D::GetUserData(fixture));
}

// The smaller id goes first, so ids 40 and 12 give the key {12, 40} whichever fixture the library
// names first, and two colliders share one record.
ContactKey2D KeyOf(const Collider2D& a, const Collider2D& b)
{
    const InstanceID idA = a.GetInstanceID();
    const InstanceID idB = b.GetInstanceID();
    return idA < idB ? ContactKey2D{idA, idB} : ContactKey2D{idB, idA};
}

bool InvolvesCollider(const ContactRecord2D& record, const Collider2D& collider)
{
    return record.colliderA == &collider || record.colliderB == &collider;
}

bool IsTouchable(const Collider2D& collider)
{
    GameObject* gameObject = collider.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && collider.GetEnabled();
}

// The pointer may be dangling, so it is only compared with what the id finds now and never
// followed before that.
template <class T>
T* Alive(T* object, InstanceID id)
{
    return object != nullptr && FindObjectInInstanceIDMap(id) == object ? object : nullptr;
}

// Alive tests the pointer before the id, so the 0 given for no object is never looked up.
InstanceID IDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// The velocity of the fixture's body at a world point: v + w x (p - c).
PhysicsKit2D::Vec2 PointVelocity(const PhysicsKit2D::Fixture& fixture, const PhysicsKit2D::Vec2& point)
{
    return fixture.GetBody()->GetLinearVelocityFromWorldPoint(point);
}
} // namespace

// --- ContactTable2D ---

ContactTable2D::ContactTable2D() : m_Buckets(kMemPhysics2D)
{
    m_Buckets.resize(kInitialBuckets);
}

uint32_t ContactTable2D::Hash(const ContactKey2D& key)
{
    // Unsigned values make the sums and shifts below wrap around, which is defined, whatever the
    // sign of the id.
    const uint32_t a = uint32_t(key.first);
    const uint32_t b = uint32_t(key.second);
    uint32_t h = a + (a << 12) + 0x7ED55D16u;
    h = h ^ b ^ (h >> 19) ^ 0xC761C23Cu;
    h = h + (h << 5);
    h = (h + 0xE9F8CC1Du) ^ ((h << 9) + 0xACCF6200u);
    return h;
}

// The result points into the bucket array and holds only until the next Rehash, which an insertion
// or Compact may cause.
ContactRecord2D* ContactTable2D::Find(const ContactKey2D& key)
{
    const size_t mask = m_Buckets.size() - 1;
    size_t index = Hash(key) & mask;
    // The growing step visits buckets 5, 6, 8, 11, 15 and so on for a start of 5; with a power of
    // two as the size, this reaches each bucket once within size steps.
    for (size_t step = 1; step <= m_Buckets.size(); ++step)
    {
        Bucket& bucket = m_Buckets[index];
        // Only an empty bucket ends the search. An erased one is passed, since the key may have
        // been placed beyond it while it was in use.
        if (bucket.status == kEmpty)
            return nullptr;
        // The status has to be tested too, because an erased bucket still holds its old key.
        if (bucket.status == kUsed && bucket.key == key)
            return &bucket.record;
        index = (index + step) & mask;
    }
    return nullptr;
}

// With 32 buckets, 16 used and none erased, (16 + 0 + 1) * 2 = 34 exceeds 32 and 17 exceeds 16, so
// the table grows to 64. With 10 used and 6 erased the sum is the same, but 11 fits, so it is
// rebuilt at 32 just to shed the erased marks. Records held by the caller are invalid after
// either.
ContactRecord2D& ContactTable2D::FindOrInsert(const ContactKey2D& key, bool& inserted)
{
    inserted = false;
    if (ContactRecord2D* found = Find(key))
        return *found;
    // More than half in use after this one (erased marks count: they lengthen the probes).
    if ((m_Used + m_Erased + 1) * 2 > m_Buckets.size())
        Rehash(m_Used + 1 > m_Buckets.size() / 2 ? m_Buckets.size() * 2 : m_Buckets.size());
    // Taken only now, since Rehash may have changed the size.
    const size_t mask = m_Buckets.size() - 1;
    size_t index = Hash(key) & mask;
    // Needs no bound: the check above leaves at least half of the buckets not in use. Find has
    // shown the key to be absent, so the first such bucket will do, erased or empty.
    for (size_t step = 1;; ++step)
    {
        Bucket& bucket = m_Buckets[index];
        if (bucket.status != kUsed)
        {
            if (bucket.status == kErased)
                --m_Erased;
            bucket.status = kUsed;
            bucket.key = key;
            // A reused bucket still holds the data of the pair erased from it.
            bucket.record = ContactRecord2D();
            ++m_Used;
            inserted = true;
            return bucket.record;
        }
        index = (index + step) & mask;
    }
}

// The record must be one inside this table; for a copy, such as those in m_Pending, the step back
// to the bucket would reach foreign memory.
void ContactTable2D::Erase(ContactRecord2D& record)
{
    // The record sits inside its bucket.
    Bucket* bucket = reinterpret_cast<Bucket*>(reinterpret_cast<char*>(&record) - offsetof(Bucket, record));
    if (bucket->status != kUsed)
        return;
    // Marked erased and not empty, as an empty bucket would cut off keys whose probes went past
    // this one. No bucket moves, so a walk by index may erase as it goes.
    bucket->status = kErased;
    --m_Used;
    ++m_Erased;
}

// Shrinks a table less than a fifth full: 10 records in 256 buckets give 50, which is below 256,
// 128 and 64, so the size goes down to 32. Each halving leaves it under two fifths full, below the
// limit at which an insertion grows it. Moves the records.
void ContactTable2D::Compact()
{
    if (m_Buckets.size() > kInitialBuckets && m_Used * 5 < m_Buckets.size())
    {
        size_t count = m_Buckets.size() / 2;
        while (count > kInitialBuckets && m_Used * 5 < count)
            count /= 2;
        Rehash(count);
    }
}

// The index must be below GetBucketCount; buckets that are empty or erased give null.
ContactRecord2D* ContactTable2D::RecordAt(size_t bucket)
{
    return m_Buckets[bucket].status == kUsed ? &m_Buckets[bucket].record : nullptr;
}

const ContactKey2D* ContactTable2D::KeyAt(size_t bucket) const
{
    return m_Buckets[bucket].status == kUsed ? &m_Buckets[bucket].key : nullptr;
}

// The count must be a power of two with room for every used bucket, or the search for a free one
// would not end. Erased marks are not carried over.
void ContactTable2D::Rehash(size_t bucketCount)
{
    dynamic_array<Bucket> old(kMemPhysics2D);
    old = std::move(m_Buckets);
    // A new array in place of the moved one, so that resize fills it with fresh buckets only.
    m_Buckets = dynamic_array<Bucket>(kMemPhysics2D);
    m_Buckets.resize(bucketCount);
    m_Used = 0;
    m_Erased = 0;
    const size_t mask = bucketCount - 1;
    for (Bucket& bucket : old)
    {
        if (bucket.status != kUsed)
            continue;
        size_t index = Hash(bucket.key) & mask;
        // The keys are known to differ, so the first free bucket is taken without comparing any.
        for (size_t step = 1; m_Buckets[index].status == kUsed; ++step)
            index = (index + step) & mask;
        m_Buckets[index] = bucket;
        ++m_Used;
    }
}

// --- CollisionListener2D ---

void CollisionListener2D::BeginContact(PhysicsKit2D::Contact* contact)
{
    BeginPair(*contact->GetFixtureA(), *contact->GetFixtureB(), contact->IsEnabled());
}

void CollisionListener2D::EndContact(PhysicsKit2D::Contact* contact)
{
    EndPair(*contact->GetFixtureA(), *contact->GetFixtureB());
}

// Two colliders may touch through several fixture pairs. If three begin, the first sets up the
// record and the other two raise touchCount to 3, so there is one enter, and the end comes only
// when all three have ended.
void CollisionListener2D::BeginPair(PhysicsKit2D::Fixture& fixtureA, PhysicsKit2D::Fixture& fixtureB, bool enabled)
{
    Collider2D* colliderA = ColliderOf(fixtureA);
    Collider2D* colliderB = ColliderOf(fixtureB);
    // A fixture without a collider has nobody to report to.
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    bool inserted = false;
    ContactRecord2D& record = m_Table.FindOrInsert(KeyOf(*colliderA, *colliderB), inserted);
    if (!inserted && (record.state == kContactEntered || record.state == kContactTouching))
    {
        ++record.touchCount;
        return;
    }
    // A collider re-created with exit messages that touches again in the same step goes on as
    // before: no exit, no second enter.
    const bool continuing = !inserted && record.state == kContactFixturesGone;
    // A continued contact keeps the flag, by which EndPair later picks the kind of ending.
    if (!continuing)
        record.reported = false;
    record.enabled = enabled;
    record.touchCount = 1;
    // False keeps to the body the fixtures are really on, so a collider on a static body gets
    // null. A and B follow the fixtures of this contact, not the order of the key.
    record.rigidbodyA = colliderA->GetAttachedRigidbody(false);
    record.rigidbodyB = colliderB->GetAttachedRigidbody(false);
    record.colliderA = colliderA;
    record.colliderB = colliderB;
    // The ids are stored beside the pointers because the objects may be destroyed before the
    // messages go out; Alive needs both.
    record.rigidbodyAID = IDOf(record.rigidbodyA);
    record.rigidbodyBID = IDOf(record.rigidbodyB);
    record.colliderAID = colliderA->GetInstanceID();
    record.colliderBID = colliderB->GetInstanceID();
    record.toFirst = false;
    record.state = continuing ? kContactTouching : kContactEntered;
    record.isTrigger = fixtureA.IsSensor() || fixtureB.IsSensor();
    // No points until PreSolve fills them in, so values of an earlier contact are not reported
    // again.
    record.pointCount = 0;
    record.relativeVelocity = Vector2f(0.0f, 0.0f);
}

void CollisionListener2D::EndPair(PhysicsKit2D::Fixture& fixtureA, PhysicsKit2D::Fixture& fixtureB)
{
    Collider2D* colliderA = ColliderOf(fixtureA);
    Collider2D* colliderB = ColliderOf(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    ContactRecord2D* record = m_Table.Find(KeyOf(*colliderA, *colliderB));
    // The record may be gone already, as DropRigidbodyContacts erases records while the fixtures
    // still touch.
    if (record == nullptr)
        return;
    if (--record->touchCount > 0)
        return;
    // An exit is kept only while both colliders are enabled and active; otherwise the record is
    // dropped, even one marked kContactFixturesGone.
    if (IsTouchable(*colliderA) && IsTouchable(*colliderB))
    {
        // A contact that begins and ends between two dispatches has not been reported yet, so it
        // is marked to send its enter and its exit together.
        if (record->state != kContactDrop && record->state != kContactFixturesGone)
            record->state = record->reported ? kContactEndedReported : kContactEndedUnreported;
    }
    else
        record->state = kContactDrop;
}

void CollisionListener2D::PreSolve(PhysicsKit2D::Contact* contact, const PhysicsKit2D::Manifold*)
{
    PhysicsKit2D::Fixture& fixtureA = *contact->GetFixtureA();
    PhysicsKit2D::Fixture& fixtureB = *contact->GetFixtureB();
    Collider2D* colliderA = ColliderOf(fixtureA);
    Collider2D* colliderB = ColliderOf(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    ContactRecord2D* record = m_Table.Find(KeyOf(*colliderA, *colliderB));
    if (record == nullptr)
        return;
    // Kept up to date in every state, before the test that guards the contact points.
    record->enabled = contact->IsEnabled();
    if (record->state != kContactEntered && record->state != kContactTouching && record->state != kContactFixturesGone)
        return;
    // Each fixture pair of the two colliders overwrites these values, so the record holds those of
    // the last one handled.
    record->pointCount = contact->GetManifold()->pointCount;
    contact->GetWorldManifold(&record->worldManifold);
    const PhysicsKit2D::Vec2& point = record->worldManifold.points[0];
    // The velocity of B as seen from A at the first point: with A at (1, 0) and B at (-2, 0) it is
    // (-3, 0).
    const PhysicsKit2D::Vec2 relative = PointVelocity(fixtureB, point) - PointVelocity(fixtureA, point);
    record->relativeVelocity = Vector2f(relative.x, relative.y);
}

// Polls for the pairs with overlap queries, compares them with those of the previous call in
// m_KinematicPairs and passes only the differences to EndPair and BeginPair.
void CollisionListener2D::FindKinematicContacts(PhysicsKit2D::World& world)
{
    // Every pair of fixtures touching now where neither body is dynamic, at least one is
    // kinematic and at least one fixture is a trigger, each once.
    struct Finder final : PhysicsKit2D::QueryCallback
    {
        PhysicsKit2D::Fixture* own = nullptr;
        PhysicsKit2D::ContactFilter* filter = nullptr;
        dynamic_array<FixturePair>* found = nullptr;
        bool ReportFixture(PhysicsKit2D::Fixture* other) override
        {
            PhysicsKit2D::Body* ownBody = own->GetBody();
            PhysicsKit2D::Body* otherBody = other->GetBody();
            if (otherBody == ownBody || otherBody->GetType() == PhysicsKit2D::kDynamicBody)
                return true;
            if (!own->IsSensor() && !other->IsSensor())
                return true;
            // Two kinematic bodies: the pair is found from the lower body only.
            if (otherBody->GetType() == PhysicsKit2D::kKinematicBody && otherBody < ownBody)
                return true;
            Collider2D* ownCollider = ColliderOf(*own);
            Collider2D* otherCollider = ColliderOf(*other);
            if (ownCollider == nullptr || otherCollider == nullptr)
                return true;
            // The query compares bounding boxes only, which can overlap while the shapes are
            // apart.
            if (!PhysicsKit2D::ShapesOverlap(*own->GetShape(), ownBody->GetTransform(), *other->GetShape(),
                                             otherBody->GetTransform()))
                return true;
            if (filter != nullptr && !filter->ShouldCollide(own, other))
                return true;
            // Lower address first, so a pair looks the same from whichever side it was found;
            // removing duplicates and comparing with the last list depend on it.
            const bool ownFirst = own < other;
            found->push_back(ownFirst ? FixturePair{own, other, ownCollider, otherCollider}
                                      : FixturePair{other, own, otherCollider, ownCollider});
            return true;
        }
    };

    dynamic_array<FixturePair> now(kMemTempAlloc);
    Finder finder;
    finder.found = &now;
    finder.filter = GetPhysics2DState();
    for (PhysicsKit2D::Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() != PhysicsKit2D::kKinematicBody || !PhysicsKit2D::IsActive(*body))
            continue;
        for (PhysicsKit2D::Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        {
            finder.own = fixture;
            // A shape with several children is queried once for each, so the same pair can be
            // found repeatedly.
            for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
                world.QueryAABB(&finder, fixture->GetAABB(child));
        }
    }
    const auto order = [](const FixturePair& x, const FixturePair& y) {
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    };
    const auto same = [](const FixturePair& x, const FixturePair& y) { return x.a == y.a && x.b == y.b; };
    // The sort puts duplicates side by side for unique and gives the order that the merge below
    // needs in both lists.
    std::sort(now.begin(), now.end(), order);
    now.resize(size_t(std::unique(now.begin(), now.end(), same) - now.begin()));

    // Ended first, then begun, as the library's step reports them.
    size_t i = 0, j = 0;
    dynamic_array<FixturePair> begun(kMemTempAlloc);
    // Walks both sorted lists together: with P1 and P2 before and P2 and P3 now, P1 ends, P2 is
    // passed over in both and P3 is noted as begun.
    while (i < m_KinematicPairs.size() || j < now.size())
    {
        if (j == now.size() || (i < m_KinematicPairs.size() && order(m_KinematicPairs[i], now[j])))
        {
            EndPair(*m_KinematicPairs[i].a, *m_KinematicPairs[i].b);
            ++i;
        }
        else if (i == m_KinematicPairs.size() || order(now[j], m_KinematicPairs[i]))
            begun.push_back(now[j++]);
        else
            ++i, ++j;
    }
    // There is no library contact to ask here, so the pair counts as enabled.
    for (const FixturePair& pair : begun)
        BeginPair(*pair.a, *pair.b, true);
    m_KinematicPairs.assign(now.begin(), now.end());
}

// Call it before the fixtures are destroyed and while both colliders of each pair exist, since
// keys are built from them. The state is kContactFixturesGone to have exits sent, or kContactDrop
// for silence.
void CollisionListener2D::MarkColliderContacts(const Collider2D& collider, int32_t state)
{
    const InstanceID id = collider.GetInstanceID();
    for (size_t bucket = 0; bucket < m_Table.GetBucketCount(); ++bucket)
    {
        ContactRecord2D* record = m_Table.RecordAt(bucket);
        const ContactKey2D* key = m_Table.KeyAt(bucket);
        // A dropped record stays dropped; a later mark must not bring its messages back.
        if (record != nullptr && (key->first == id || key->second == id) && record->state != kContactDrop)
            record->state = state;
    }
    for (ContactRecord2D& pending : m_Pending)
        if (InvolvesCollider(pending, collider))
            pending.state = kContactDrop;
    // The kinematic pass's pairs of this collider end as the library's contacts do when their
    // fixtures go: the records were marked above, so only the touch counts follow.
    size_t kept = 0;
    for (size_t i = 0; i < m_KinematicPairs.size(); ++i)
    {
        FixturePair pair = m_KinematicPairs[i];
        if (pair.colliderA == &collider || pair.colliderB == &collider)
        {
            if (ContactRecord2D* record = m_Table.Find(KeyOf(*pair.colliderA, *pair.colliderB)))
                --record->touchCount;
            continue;
        }
        // Closing the gaps in place keeps the list sorted, as the merge in FindKinematicContacts
        // expects.
        m_KinematicPairs[kept++] = pair;
    }
    m_KinematicPairs.resize(kept);
}

// Erases the records outright, so no exit follows; the EndPair that may still come finds nothing
// and returns.
void CollisionListener2D::DropRigidbodyContacts(const Rigidbody2D& body)
{
    for (size_t bucket = 0; bucket < m_Table.GetBucketCount(); ++bucket)
    {
        ContactRecord2D* record = m_Table.RecordAt(bucket);
        if (record != nullptr && (record->rigidbodyA == &body || record->rigidbodyB == &body))
            m_Table.Erase(*record);
    }
    for (ContactRecord2D& pending : m_Pending)
        if (pending.rigidbodyA == &body || pending.rigidbodyB == &body)
            pending.state = kContactDrop;
    // Compacting moves buckets, so during a dispatch it is left to the end of that dispatch.
    if (!m_Walking)
        m_Table.Compact();
}

// Works in two passes: the first advances every record and queues copies without calling any
// script, the second sends. Callbacks can therefore change the table freely.
void CollisionListener2D::DispatchContactMessages()
{
    // A dispatch started from inside a callback of this one has nothing to add.
    if (m_Walking)
        return;
    m_Walking = true;
    m_Pending.clear();
    for (size_t bucket = 0; bucket < m_Table.GetBucketCount(); ++bucket)
    {
        ContactRecord2D* record = m_Table.RecordAt(bucket);
        if (record == nullptr)
            continue;
        switch (record->state)
        {
            case kContactEndedUnreported:
            {
                ContactRecord2D copy = *record;
                // Two entries, enter and then exit, from one record; the states are set on the
                // copy because SendQueued picks the message by them.
                copy.state = kContactEntered;
                m_Pending.push_back(copy);
                copy.state = kContactEndedReported;
                m_Pending.push_back(copy);
                m_Table.Erase(*record);
                break;
            }
            case kContactFixturesGone:
            case kContactEndedReported:
            {
                ContactRecord2D copy = *record;
                // Fixtures that went are reported like any other ending, so the copy takes the
                // state that SendQueued turns into an exit.
                copy.state = kContactEndedReported;
                m_Pending.push_back(copy);
                m_Table.Erase(*record);
                break;
            }
            case kContactEntered:
                record->reported = true;
                // Queued before the state changes: the copy still says entered, while the next
                // dispatch will find the record touching.
                m_Pending.push_back(*record);
                record->state = kContactTouching;
                break;
            case kContactTouching:
            {
                record->reported = true;
                const bool awakeA = record->rigidbodyA != nullptr && !record->rigidbodyA->IsSleeping();
                const bool awakeB = record->rigidbodyB != nullptr && !record->rigidbodyB->IsSleeping();
                // A stay needs an awake rigid body on either side. A sleeping box on the static
                // ground gives false twice and sends nothing, but its record remains.
                if (awakeA || awakeB)
                    m_Pending.push_back(*record);
                break;
            }
            default: m_Table.Erase(*record); break;
        }
    }
    // The sends below may drop bodies and re-create colliders: the queue holds copies, which
    // those changes only cancel, and nothing below holds a record of the table.
    for (size_t i = 0; i < m_Pending.size(); ++i)
        SendQueued(i);
    // Emptied while m_Walking is still set, and the table is compacted only after both passes are
    // done.
    m_Pending.clear();
    m_Walking = false;
    m_Table.Compact();
}

// Sends one queued record to up to four targets in a fixed order: the body of A, the collider of
// A, the body of B, the collider of B. The queue neither grows nor shrinks while messages go out,
// so references into it hold across callbacks.
void CollisionListener2D::SendQueued(size_t index)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const bool changeStops = settings != nullptr && settings->GetChangeStopsCallbacks();
    // Read again before every test: a callback may have cancelled the record.
    const auto stopped = [&] {
        const int32_t state = m_Pending[index].state;
        return changeStops && (state == kContactDrop || state == kContactFixturesGone);
    };
    ContactRecord2D& first = m_Pending[index];
    const bool trigger = first.isTrigger;
    const MessageDescriptor* message;
    if (first.state == kContactEntered)
        message = trigger ? &kOnTriggerEnter2D : &kOnCollisionEnter2D;
    else if (first.state == kContactEndedReported)
        message = trigger ? &kOnTriggerExit2D : &kOnCollisionExit2D;
    else
        message = trigger ? &kOnTriggerStay2D : &kOnCollisionStay2D;

    // The collider is a target of its own only on another game object than its body's; decided
    // before the first send, while every component of the record is alive.
    const auto targetCollider = [](Collider2D* collider, Rigidbody2D* body) -> Collider2D* {
        if (collider == nullptr)
            return nullptr;
        // With the collider on the same game object as its body, the send for the body already
        // reaches it, and a second one would deliver the message twice.
        if (body != nullptr && body->GetGameObjectPtr() == collider->GetGameObjectPtr())
            return nullptr;
        return collider;
    };
    // One send to the game object of the component, when it still exists; the record is looked up
    // again each time, and its components by their ids.
    const auto send = [&](bool sideA, bool body) {
        ContactRecord2D& record = m_Pending[index];
        Component* target;
        if (body)
            target = sideA ? static_cast<Component*>(Alive(record.rigidbodyA, record.rigidbodyAID))
                           : static_cast<Component*>(Alive(record.rigidbodyB, record.rigidbodyBID));
        else
            target = sideA ? Alive(record.colliderA, record.colliderAID) : Alive(record.colliderB, record.colliderBID);
        if (target == nullptr || target->GetGameObjectPtr() == nullptr)
            return;
        if (trigger)
        {
            Collider2D* other = sideA ? Alive(record.colliderB, record.colliderBID)
                                      : Alive(record.colliderA, record.colliderAID);
            // A trigger message carries the other collider itself, so it is skipped once that one
            // has been destroyed.
            if (other == nullptr)
                return;
            MessagePayload payload = MessagePayload::Pointer(Collider2D::kClassID, other);
            target->GetGameObject().SendMessage(*message, payload);
        }
        else
        {
            // Tells the receiver which side it is on; both sides share this record, so it is set
            // anew before each send.
            record.toFirst = sideA;
            // The payload points into m_Pending, which is cleared after the last send, so it is
            // valid only during the call.
            MessagePayload payload = MessagePayload::Pointer(kMessageParamCollision2D, &record);
            target->GetGameObject().SendMessage(*message, payload);
        }
    };

    // An earlier record's callbacks may have destroyed components of this one.
    Rigidbody2D* bodyA = Alive(first.rigidbodyA, first.rigidbodyAID);
    Rigidbody2D* bodyB = Alive(first.rigidbodyB, first.rigidbodyBID);
    // Only yes or no is kept for each target: a callback may destroy any of them, so send resolves
    // the component again when its turn comes.
    const bool hasBodyA = bodyA != nullptr;
    const bool hasTargetA = targetCollider(Alive(first.colliderA, first.colliderAID), bodyA) != nullptr;
    const bool hasBodyB = bodyB != nullptr;
    const bool hasTargetB = targetCollider(Alive(first.colliderB, first.colliderBID), bodyB) != nullptr;
    if (hasBodyA)
        send(true, true);
    if (stopped())
        return;
    if (hasTargetA)
        send(true, false);
    if (stopped())
        return;
    if (hasBodyB)
        send(false, true);
    if (stopped())
        return;
    if (hasTargetB)
        send(false, false);
}
