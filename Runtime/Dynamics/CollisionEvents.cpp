/*
 * Collects what the kit reports during a physics step and later turns it into game object
 * messages. The kit callbacks fill the buffers in m_Events; ProcessEvents then drains them in a
 * fixed order: trigger enters and exits, trigger stays, collisions, joint breaks. Live trigger
 * pairs outlast the step in two sorted maps, one for pairs that want a stay message and one for
 * the others. Ending a pair flags its entry and queues its key, and EraseRemovedTriggerPairs drops
 * it later, so a walk by index is not shifted by pairs that end under it.
 */
#include "Runtime/Dynamics/CollisionEvents.h"

#include "Platform/PhysicsKit/RigidActor.h"
#include "Platform/PhysicsKit/Scene.h"
#include "Platform/PhysicsKit/Shape.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Joints/Joint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kTouchFound = PhysicsKit::kPairNotifyTouchFound;
constexpr uint32_t kTouchPersists = PhysicsKit::kPairNotifyTouchPersists;
constexpr uint32_t kTouchLost = PhysicsKit::kPairNotifyTouchLost;
// The message-interest bit of "OnTriggerStay".
constexpr uint32_t kTriggerStayInterest = 0x200;

// A collider's target: its attached body when it has one, else itself.
Component& TargetOf(Collider& collider)
{
    Rigidbody* body = collider.GetAttachedRigidbody();
    return body != nullptr ? static_cast<Component&>(*body) : static_cast<Component&>(collider);
}

bool WantsTriggerStay(const Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr && (gameObject->GetSupportedMessages() & kTriggerStayInterest) != 0;
}

// The shape serial a collider stands in the scene with, or 0 without a shape.
uint64_t ShapeSerial(const Collider* collider)
{
    return collider != nullptr && collider->GetShape() != nullptr ? collider->GetShape()->getCreationIndex() : 0;
}

// A component without a game object has nobody to receive the message, so it is dropped silently.
void Send(Component& component, const MessageDescriptor& message, MessagePayload& payload)
{
    if (GameObject* gameObject = component.GetGameObjectPtr())
        gameObject->SendMessage(message, payload);
}

Vector3f LinearVelocity(const PhysicsKit::RigidActor* actor)
{
    if (actor == nullptr || actor->getType() != PhysicsKit::kActorRigidDynamic)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return FromKit(static_cast<const PhysicsKit::RigidDynamic*>(actor)->getLinearVelocity());
}
} // namespace

// TriggerPairMap ---------------------------------------------------------------------------------------

TriggerPairMap::Entry* TriggerPairMap::Find(const TriggerPairKey& key)
{
    Entry* end = m_Entries.data() + m_Entries.size();
    // Binary search, which relies on the entries staying sorted by key. The pointer returned holds
    // until the next insertion, erase or Clear, since those move or drop entries.
    Entry* it = std::lower_bound(m_Entries.data(), end, key, [](const Entry& e, const TriggerPairKey& k) { return e.key < k; });
    return it != end && it->key == key ? it : nullptr;
}

void TriggerPairMap::InsertOrRefresh(const TriggerPairKey& key, Collider* trigger, Collider* other)
{
    Entry* entry = Find(key);
    if (entry == nullptr)
    {
        // The position is kept as an index because push_back may move the storage.
        const size_t index = size_t(std::lower_bound(m_Entries.data(), m_Entries.data() + m_Entries.size(), key,
                                                     [](const Entry& e, const TriggerPairKey& k) { return e.key < k; }) -
                                    m_Entries.data());
        m_Entries.push_back();
        // Opens a gap at index and keeps the order: with 5 entries and index 2 the size is now 6,
        // and 6 - 1 - 2 = 3 entries move up by one. The ranges overlap, hence memmove, and Entry
        // must stay trivially copyable for it.
        std::memmove(static_cast<void*>(m_Entries.data() + index + 1), m_Entries.data() + index,
                     (m_Entries.size() - 1 - index) * sizeof(Entry));
        m_Entries[index] = Entry{key, false, trigger, other};
        return;
    }
    // The key may still be queued in m_Erase from an earlier End; clearing the flag is what makes
    // EraseRemoved pass over it.
    entry->removed = false;
    entry->trigger = trigger;
    entry->other = other;
}

void TriggerPairMap::End(Entry& entry)
{
    if (entry.removed)
        return;
    entry.removed = true;
    m_Erase.push_back(entry.key);
}

void TriggerPairMap::EraseRemoved()
{
    for (const TriggerPairKey& key : m_Erase)
    {
        // Erasing shifts the later entries, so each key is looked up afresh. A pair that ended,
        // was entered again and ended once more is queued twice, and its second lookup finds
        // nothing.
        Entry* entry = Find(key);
        if (entry != nullptr && entry->removed)
            m_Entries.erase(m_Entries.begin() + (entry - m_Entries.data()));
    }
    m_Erase.clear();
}

void TriggerPairMap::Clear()
{
    m_Entries.clear();
    m_Erase.clear();
}

// The kit's reports -------------------------------------------------------------------------------------

void PhysicsManager::onConstraintBreak(PhysicsKit::ConstraintInfo* constraints, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const Mirel::Joint* joint =
            constraints[i].joint != nullptr ? static_cast<const Mirel::Joint*>(constraints[i].joint->userData) : nullptr;
        const InstanceID id = joint != nullptr ? joint->GetInstanceID() : 0;
        // Joints are queued by instance ID, not by pointer, so that ProcessJointBreaks can tell
        // whether one still exists when its turn comes.
        if (id != 0 && FindObjectInInstanceIDMap(id) != nullptr)
            m_Events.brokenJoints.push_back(id);
    }
}

void PhysicsManager::onWake(PhysicsKit::RigidActor**, uint32_t)
{
}

void PhysicsManager::onSleep(PhysicsKit::RigidActor**, uint32_t)
{
}

void PhysicsManager::onContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs,
                               uint32_t count)
{
    // The code below reads velocities and userData from both actors, so a report that lost either
    // one is dropped whole.
    if ((header.flags & (PhysicsKit::kContactPairHeaderRemovedActor0 | PhysicsKit::kContactPairHeaderRemovedActor1)) != 0)
        return;
    // Read only for pairs whose shapes were kept: the actors of the others may be gone.
    bool velocityRead = false;
    Vector3f relativeVelocity;
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::ContactPair& pair = pairs[i];
        if ((pair.flags & (PhysicsKit::kContactPairRemovedShape0 | PhysicsKit::kContactPairRemovedShape1)) != 0)
            continue;
        if (!velocityRead)
        {
            relativeVelocity = LinearVelocity(header.actors[0]) - LinearVelocity(header.actors[1]);
            velocityRead = true;
        }
        // Every field but the unused contacts is set: the storage is reused from step to step.
        CollisionRecord& record = m_Events.collisions.push_back();
        record.events = pair.events;
        record.reversed = false;
        record.rigidbody0 = header.actors[0] != nullptr ? static_cast<Rigidbody*>(header.actors[0]->userData) : nullptr;
        record.rigidbody1 = header.actors[1] != nullptr ? static_cast<Rigidbody*>(header.actors[1]->userData) : nullptr;
        record.collider0 = static_cast<Collider*>(pair.shapes[0]->userData);
        record.collider1 = static_cast<Collider*>(pair.shapes[1]->userData);
        record.impulse = Vector3f(0.0f, 0.0f, 0.0f);
        record.relativeVelocity = relativeVelocity;
        record.contactCount = 0;
        // A pair without contact points still keeps its record, so its messages go out with a zero
        // impulse and no contacts.
        if (pair.contactCount == 0)
            continue;
        PhysicsKit::ContactPairPoint points[CollisionRecord::kMaxContacts];
        // At most kMaxContacts points are taken. With more contacts than that, the record's
        // impulse is the sum over the extracted points, not over the whole pair.
        const uint32_t extracted = pair.extractContacts(points, CollisionRecord::kMaxContacts);
        const bool impulses = (pair.flags & PhysicsKit::kContactPairHasImpulses) != 0;
        for (uint32_t p = 0; p < extracted; ++p)
        {
            ContactRecord& contact = record.contacts[record.contactCount++];
            contact.collider0 = record.collider0;
            contact.collider1 = record.collider1;
            contact.point = FromKit(points[p].position);
            contact.normal = FromKit(points[p].normal);
            if (impulses)
                record.impulse += FromKit(points[p].impulse);
        }
    }
}

void PhysicsManager::onTrigger(PhysicsKit::TriggerPair* pairs, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::TriggerPair& pair = pairs[i];
        if ((pair.flags & (PhysicsKit::kTriggerPairRemovedTriggerShape | PhysicsKit::kTriggerPairRemovedOtherShape)) == 0)
        {
            m_Events.triggerEvents.push_back({pair.status, static_cast<Collider*>(pair.triggerShape->userData),
                                              static_cast<Collider*>(pair.otherShape->userData)});
            continue;
        }
        // A removed shape is named by its serial only: its live pair ends here, and reports an exit
        // with the colliders it entered with.
        const TriggerPairKey key{pair.triggerShapeIndex, pair.otherShapeIndex};
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        // The same pair can stand in both maps, because CopyToStay leaves the plain entry in
        // place. Both entries are ended, but the flag makes a single event of them; a pair that is
        // live in neither map reports nothing.
        bool found = false;
        for (TriggerPairMap* map : {&m_Events.stayPairs, &m_Events.plainPairs})
        {
            TriggerPairMap::Entry* entry = map->Find(key);
            if (entry == nullptr || entry->removed)
                continue;
            trigger = entry->trigger;
            other = entry->other;
            map->End(*entry);
            found = true;
        }
        if (found)
            m_Events.triggerEvents.push_back({pair.status, trigger, other});
    }
}

// Delivery ----------------------------------------------------------------------------------------------

void PhysicsManager::ProcessEvents()
{
    {
        const ImmediateDestructionRefused refused;
        // Enters come before stays, so a pair that begins in this step also gets its first stay
        // message in this step.
        ProcessTriggerEnterExits();
        ProcessTriggerStays();
        ProcessCollisions();
    }
    const ImmediateDestructionRefused refused;
    // Runs last, with immediate destruction refused on entry: it lifts the refusal just around its
    // own destroy call and sets it again afterwards.
    ProcessJointBreaks();
}

// Tells both sides of a pair about each other. The trigger's own object and the other side's
// target hear it first; the two further sends reach colliders or bodies that sit on a different
// game object. For a trigger on a child of its body's object, touching a collider without a body,
// that makes three sends: trigger, other collider, trigger's body. The payload names the opposite
// collider, even when a body's object receives it.
void PhysicsManager::SendTriggerMessage(Collider& trigger, Collider& other, const MessageDescriptor& message)
{
    MessagePayload withOther = MessagePayload::Pointer(Collider::kClassID, &other);
    MessagePayload withTrigger = MessagePayload::Pointer(Collider::kClassID, &trigger);
    Send(trigger, message, withOther);
    Component& otherTarget = TargetOf(other);
    Send(otherTarget, message, withTrigger);
    // The game objects are compared as well as the components, so that an object holding both body
    // and collider does not get the message twice. A collider below its body hears it separately
    // only when it is a trigger itself.
    if (&otherTarget != &other && otherTarget.GetGameObjectPtr() != other.GetGameObjectPtr() && other.GetIsTrigger())
        Send(other, message, withTrigger);
    Component& triggerTarget = TargetOf(trigger);
    if (&triggerTarget != &trigger && triggerTarget.GetGameObjectPtr() != trigger.GetGameObjectPtr())
        Send(triggerTarget, message, withOther);
}

void PhysicsManager::ProcessTriggerEnterExits()
{
    // By index: a handler may make the kit report nothing new, but never within this walk.
    for (size_t i = 0; i < m_Events.triggerEvents.size(); ++i)
    {
        const TriggerEvent event = m_Events.triggerEvents[i];
        const uint64_t triggerShape = ShapeSerial(event.trigger);
        const uint64_t otherShape = ShapeSerial(event.other);
        // A collider that has no shape by now, or a null one, yields serial 0: the event is
        // skipped, with no message and no change to the maps.
        if (triggerShape == 0 || otherShape == 0)
            continue;
        const TriggerPairKey key{triggerShape, otherShape};
        const MessageDescriptor* message = nullptr;
        if (event.status == kTouchLost)
        {
            // Both maps are searched because a pair may stand in both. The exit is sent even when
            // neither holds a live entry, as onTrigger may have ended it already.
            for (TriggerPairMap* map : {&m_Events.stayPairs, &m_Events.plainPairs})
            {
                if (TriggerPairMap::Entry* entry = map->Find(key); entry != nullptr && !entry->removed)
                    map->End(*entry);
            }
            message = &kOnTriggerExit;
        }
        else if (event.status == kTouchFound)
        {
            // One interested receiver is enough, whether it is a collider or the body it is
            // attached to. The answer is taken at enter time; the EnableTriggerStay methods move
            // later interest into the stay map.
            const bool stay = WantsTriggerStay(*event.trigger) || WantsTriggerStay(*event.other) ||
                              WantsTriggerStay(TargetOf(*event.trigger)) || WantsTriggerStay(TargetOf(*event.other));
            (stay ? m_Events.stayPairs : m_Events.plainPairs).InsertOrRefresh(key, event.trigger, event.other);
            message = &kOnTriggerEnter;
        }
        // A status that is neither found nor lost leaves the message null and sends nothing.
        if (message != nullptr)
            SendTriggerMessage(*event.trigger, *event.other, *message);
    }
    m_Events.triggerEvents.clear();
}

void PhysicsManager::ProcessTriggerStays()
{
    TriggerPairMap& pairs = m_Events.stayPairs;
    // The size is read on each pass and entries are fetched by index, since handlers run inside
    // the loop.
    for (size_t i = 0; i < pairs.Size(); ++i)
    {
        TriggerPairMap::Entry& entry = pairs.At(i);
        if (entry.removed)
            continue;
        const uint64_t triggerShape = ShapeSerial(entry.trigger);
        const uint64_t otherShape = ShapeSerial(entry.other);
        // The serials must still match the key. A collider whose shape was replaced has a new
        // serial, so the old pair is ended here, without a message, instead of sending stays for a
        // shape that is gone.
        if (triggerShape == 0 || otherShape == 0 || triggerShape != entry.key.trigger || otherShape != entry.key.other)
        {
            pairs.End(entry);
            continue;
        }
        // Copied: a handler that ends pairs only flags entries, but the reference must not be held
        // across the send.
        Collider& trigger = *entry.trigger;
        Collider& other = *entry.other;
        SendTriggerMessage(trigger, other, kOnTriggerStay);
    }
}

void PhysicsManager::ProcessCollisions()
{
    for (size_t i = 0; i < m_Events.collisions.size(); ++i)
    {
        CollisionRecord& record = m_Events.collisions[i];
        // The body receives the message when there is one, otherwise the collider does; both may
        // be null, which the sends check for.
        Component* first = record.rigidbody0 != nullptr ? static_cast<Component*>(record.rigidbody0) : record.collider0;
        Component* second = record.rigidbody1 != nullptr ? static_cast<Component*>(record.rigidbody1) : record.collider1;
        const struct
        {
            uint32_t bit;
            const MessageDescriptor* message;
        } kinds[] = {{kTouchFound, &kOnCollisionEnter}, {kTouchLost, &kOnCollisionExit}, {kTouchPersists, &kOnCollisionStay}};
        // One record can carry several events, sent in the order of the table: events = 20 (4 +
        // 16) sends an enter and then an exit, each to both sides.
        for (const auto& kind : kinds)
        {
            if ((record.events & kind.bit) == 0)
                continue;
            MessagePayload payload = MessagePayload::Pointer(kMessageParamCollision, &record);
            // The payload points at the record itself, so the flag must be right at each send. It
            // is cleared again here because the previous kind left it true.
            record.reversed = false;
            if (first != nullptr)
                Send(*first, *kind.message, payload);
            record.reversed = true;
            if (second != nullptr)
                Send(*second, *kind.message, payload);
        }
    }
    m_Events.collisions.clear();
}

void PhysicsManager::ProcessJointBreaks()
{
    for (size_t i = 0; i < m_Events.brokenJoints.size(); ++i)
    {
        const InstanceID id = m_Events.brokenJoints[i];
        Object* object = FindObjectInInstanceIDMap(id);
        // The ID can only promise some object, so the type is checked before the cast.
        if (object == nullptr || !IsDerivedFrom(*object, Mirel::Joint::kClassID))
            continue;
        Mirel::Joint& joint = static_cast<Mirel::Joint&>(*object);
        GameObject* gameObject = joint.GetGameObjectPtr();
        // An inactive object gets no message, but its broken joint is still destroyed below.
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        {
            Vector3f linear, angular;
            // The force is read while the joint still exists; the message carries its magnitude,
            // not the direction or the torque.
            joint.GetConstraintForce(linear, angular);
            MessagePayload payload = MessagePayload::Float(Magnitude(linear));
            gameObject->SendMessage(kOnJointBreak, payload);
        }
        // A handler may have destroyed it.
        object = FindObjectInInstanceIDMap(id);
        if (object == nullptr || static_cast<Mirel::Joint*>(object)->GetGameObjectPtr() == nullptr)
            continue;
        // Destruction is allowed for this one call and refused again before the next joint's
        // handler runs.
        SetImmediateDestructionDisabled(false);
        DestroyObjectHighLevel(object);
        SetImmediateDestructionDisabled(true);
    }
    m_Events.brokenJoints.clear();
}

// Until this runs, ended entries keep their places in the maps. A pair that was entered again
// since it ended is kept.
void PhysicsManager::EraseRemovedTriggerPairs()
{
    m_Events.stayPairs.EraseRemoved();
    m_Events.plainPairs.EraseRemoved();
}

// Forgets the live pairs and the queued keys at once, without flagging entries or sending exits.
void PhysicsManager::ClearTriggerPairs()
{
    m_Events.stayPairs.Clear();
    m_Events.plainPairs.Clear();
}

namespace
{
template <class Involves>
void EndPairs(TriggerPairMap& pairs, Involves involves)
{
    for (size_t i = 0; i < pairs.Size(); ++i)
    {
        TriggerPairMap::Entry& entry = pairs.At(i);
        if (!entry.removed && (involves(entry.trigger) || involves(entry.other)))
            pairs.End(entry);
    }
}

// Adds the matching live pairs to the stay map and leaves them in the plain one too, which is why
// ending a pair has to look in both maps. Repeating the call refreshes the same keys and adds no
// duplicates.
template <class Involves>
void CopyToStay(TriggerPairMap& plain, TriggerPairMap& stay, Involves involves)
{
    for (size_t i = 0; i < plain.Size(); ++i)
    {
        // Copied: inserting into the other map leaves this one alone, but keep the walk simple.
        const TriggerPairMap::Entry entry = plain.At(i);
        // The null test also guards the callers' predicates: the one for bodies reads through the
        // collider without checking it.
        if (entry.removed || entry.trigger == nullptr || entry.other == nullptr)
            continue;
        if (involves(entry.trigger) || involves(entry.other))
            stay.InsertOrRefresh(entry.key, entry.trigger, entry.other);
    }
}
} // namespace

void PhysicsManager::EndTriggerPairsOfCollider(const Collider& collider)
{
    auto involves = [&collider](const Collider* c) { return c == &collider; };
    // Only flags the pairs and queues their keys; no exit message is sent from here. An entry that
    // has already ended is not queued again.
    EndPairs(m_Events.plainPairs, involves);
    EndPairs(m_Events.stayPairs, involves);
}

void PhysicsManager::EndTriggerPairsOfBody(const Rigidbody& body)
{
    // Pairs that ended already were skipped, so their colliders (which may be gone) are not read.
    auto involves = [&body](const Collider* c) { return c != nullptr && c->GetAttachedRigidbody() == &body; };
    EndPairs(m_Events.plainPairs, involves);
    EndPairs(m_Events.stayPairs, involves);
}

void PhysicsManager::EnableTriggerStayForCollider(const Collider& collider)
{
    // Pairs are sorted into a map when they are entered, so a collider that gains interest in
    // stays while touching needs its live pairs copied over.
    CopyToStay(m_Events.plainPairs, m_Events.stayPairs, [&collider](const Collider* c) { return c == &collider; });
}

void PhysicsManager::EnableTriggerStayForBody(const Rigidbody& body)
{
    // Matches through the attached body, so pairs of all colliders on the body are covered, on
    // either side of the pair.
    CopyToStay(m_Events.plainPairs, m_Events.stayPairs,
               [&body](const Collider* c) { return c->GetAttachedRigidbody() == &body; });
}
