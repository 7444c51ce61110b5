/*
 * Flattens joints, links and their connections into packed arrays whose slots refer to each other
 * by index, with -1 for no target. Build numbers the joints, then resolves each link's ends to
 * joint slots, then each joint's connections to link slots; each stage reads what the one before
 * wrote. The list versions and counts are kept to record which state of the lists the table
 * describes.
 */
#include "Game/Bridge/BridgeStepTable.h"

#include "Game/Bridge/Parts/BridgeLink.h"

#include <new>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Whole four-byte words, without padding, so that the slots lie packed in their word arrays.
static_assert(sizeof(BridgeStepTable::JointSlot) == 8 * sizeof(int32_t) &&
              alignof(BridgeStepTable::JointSlot) == alignof(int32_t));
static_assert(sizeof(BridgeStepTable::LinkSlot) == 9 * sizeof(int32_t) &&
              alignof(BridgeStepTable::LinkSlot) == alignof(int32_t));
static_assert(sizeof(BridgeStepTable::ConnectionSlot) == 3 * sizeof(int32_t) &&
              alignof(BridgeStepTable::ConnectionSlot) == alignof(int32_t));

// Storage grows but never shrinks, and its old contents are not carried over. Five link slots need
// 45 words, so an array of 60 is kept. A count of zero still gets one slot, which leaves a valid
// place to construct in.
template <class Slot>
void Reserve(Ref<SR::ManagedArray<int32_t>>& storage, int32_t count)
{
    constexpr int32_t kWords = static_cast<int32_t>(sizeof(Slot) / sizeof(int32_t));
    const int32_t words = (count > 0 ? count : 1) * kWords;
    if (storage.IsNull() || storage->GetLength() < words)
        storage = SR::ManagedArray<int32_t>::New(words);
}
} // namespace

void BridgeStepTable::Build(JointList& joints, LinkList& links)
{
    const int32_t jointCount = joints.Count();
    const int32_t linkCount = links.Count();
    int32_t connectionCount = 0;
    // Counted ahead because the connection array must have its full size before slots are
    // constructed in it.
    for (int32_t j = 0; j < jointCount; ++j)
        if (const BridgeJoint* joint = joints.begin()[j].Get(); joint != nullptr && !joint->connections.IsNull())
            connectionCount += joint->connections->Count();
    Reserve<JointSlot>(m_JointStorage, jointCount);
    Reserve<LinkSlot>(m_LinkStorage, linkCount);
    Reserve<ConnectionSlot>(m_ConnectionStorage, connectionCount);
    if (m_ConnectionLists.IsNull() || m_ConnectionLists->GetLength() < jointCount)
        m_ConnectionLists = SR::ManagedArray<Ref<BridgeJoint::ConnectionList>>::New(jointCount > 0 ? jointCount : 1);

    // Each joint learns its slot first, so that the links find their ends' slots.
    for (int32_t j = 0; j < jointCount; ++j)
        if (BridgeJoint* joint = joints.begin()[j].Get())
            joint->m_StepSlot = j;
    auto slotOf = [&joints, jointCount](const BridgeJoint* joint) {
        if (joint == nullptr)
            return -1;
        const int32_t slot = joint->m_StepSlot;
        // The stored number may be left from an earlier build or belong to a joint outside this
        // list, so it counts only if the list really holds this joint there.
        return slot >= 0 && slot < jointCount && joints.begin()[slot].Get() == joint ? slot : -1;
    };
    LinkSlot* linkSlots = new (m_LinkStorage->Data()) LinkSlot[size_t(linkCount > 0 ? linkCount : 1)];
    for (int32_t l = 0; l < linkCount; ++l)
    {
        LinkSlot& slot = linkSlots[l];
        // Starts out with no ends, so a null link or one without exactly two ends keeps a slot
        // that no connection will follow.
        slot = LinkSlot{{-1, -1}, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        BridgeLink* link = links.begin()[l].Get();
        if (link == nullptr)
            continue;
        link->m_StepSlot = l;
        if (link->ends.IsNull() || link->ends->GetLength() != 2)
            continue;
        slot.ends[0] = slotOf(link->ends->Data()[0].Get());
        slot.ends[1] = slotOf(link->ends->Data()[1].Get());
    }
    auto linkSlotOf = [&links, linkCount](const BridgeLink* link) {
        if (link == nullptr)
            return -1;
        const int32_t slot = link->m_StepSlot;
        return slot >= 0 && slot < linkCount && links.begin()[slot].Get() == link ? slot : -1;
    };

    JointSlot* jointSlots = new (m_JointStorage->Data()) JointSlot[size_t(jointCount > 0 ? jointCount : 1)];
    ConnectionSlot* connections =
        new (m_ConnectionStorage->Data()) ConnectionSlot[size_t(connectionCount > 0 ? connectionCount : 1)];
    int32_t next = 0;
    for (int32_t j = 0; j < jointCount; ++j)
    {
        JointSlot& slot = jointSlots[j];
        // A joint's connections form one unbroken run starting at next. If the first joint has 2
        // and the second 3, their runs start at 0 and 2.
        slot = JointSlot{0, 0.0f, 0.0f, 0.0f, 0.0f, next, 0, 0};
        BridgeJoint* joint = joints.begin()[j].Get();
        BridgeJoint::ConnectionList* list = joint != nullptr ? joint->connections.Get() : nullptr;
        m_ConnectionLists->Data()[j] = list;
        if (list == nullptr)
            continue;
        slot.connectionCount = list->Count();
        // Kept per joint, because a connection list can change while the joint list does not.
        slot.connectionsVersion = list->_version;
        for (int32_t c = 0; c < slot.connectionCount; ++c)
        {
            ConnectionSlot& connection = connections[next++];
            // Written before the checks, so that a connection that is skipped still takes its
            // place and the run stays in step with the list's order.
            connection = ConnectionSlot{-1, 0, -1};
            const JointConnection* listed = list->begin()[c].Get();
            if (listed == nullptr || (listed->end != 0 && listed->end != 1))
                continue;
            const int32_t link = linkSlotOf(listed->link.Get());
            // Followed only where the link names this joint at that end and a built joint at the
            // other.
            if (link < 0 || linkSlots[link].ends[listed->end] != j || linkSlots[link].ends[1 - listed->end] < 0)
                continue;
            // Holds the link, this joint's end and the far joint's slot, so the neighbour is found
            // without going through the link.
            connection = ConnectionSlot{link, listed->end, linkSlots[link].ends[1 - listed->end]};
        }
    }

    m_Stale = false;
    // Points into the list's own array, which a growing list replaces; the version saved below
    // changes when items are added or removed.
    m_JointItems = joints.begin();
    m_ConnectionListItems = m_ConnectionLists->Data();
    m_JointSlots = jointSlots;
    m_LinkSlots = linkSlots;
    m_ConnectionSlots = connections;
    m_Joints = Ref<JointList>(&joints);
    m_Links = Ref<LinkList>(&links);
    m_JointsVersion = joints._version;
    m_JointCount = jointCount;
    m_LinksVersion = links._version;
    m_LinkCount = linkCount;
}

} // namespace Game
