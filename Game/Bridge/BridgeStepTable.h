#pragma once

#include "Game/Bridge/Parts/BridgeJoint.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstdint>

// The bridge step's working set, kept together in the order the step reads it: one slot per built
// joint and per built link in registry order, and each joint's connections as slot numbers. The
// parts are components that lie anywhere in the managed heap, many cache lines each; the walk of
// the joints reads every link and neighbour it meets from here instead of from the parts, so that
// a large bridge stays within the cache. The table only mirrors the parts: it is built from the
// registry lists and the joints' connection lists, and a list whose object, count or version
// differs from the one it was built from makes the step take the parts' own values for what it
// covers. Owned by the building controller; main thread only, as the parts.
namespace Game
{

class BridgeLink;

class BridgeStepTable
{
public:
    using JointList = System::Collections::Generic::List<Ref<BridgeJoint>>;
    using LinkList = System::Collections::Generic::List<Ref<BridgeLink>>;

    // A joint's step state as the running step read it (stamp = the step's number), its velocity
    // the new one once the joint has stepped, and where its connections lie in the table.
    struct JointSlot
    {
        int32_t stamp;
        float positionX, positionY;
        float velocityX, velocityY;
        int32_t firstConnection;
        int32_t connectionCount;
        // The connection list's version when the table was built.
        int32_t connectionsVersion;
    };
    // A link's ends as joint slots (-1: an end that is no built joint), and what its step measured
    // for the step whose number is in stamp: the spring force on end 1, end 1 minus end 0 and its
    // square length, and whether it takes part in its joints' step.
    struct LinkSlot
    {
        int32_t ends[2];
        int32_t stamp;
        int32_t counted;
        float forceX, forceY;
        float vectorX, vectorY;
        float squaredLength;
    };
    // One connection of a joint: the link's slot (-1: none the table can follow), which end the
    // joint is, and the slot of the joint at the other end.
    struct ConnectionSlot
    {
        int32_t link;
        int32_t end;
        int32_t other;
    };

    // Whether the table was built from these lists as they are now.
    bool Matches(const JointList* joints, const LinkList* links) const
    {
        return !m_Stale && joints == m_Joints.Get() && links == m_Links.Get() && joints != nullptr && links != nullptr &&
               joints->_version == m_JointsVersion && joints->_size == m_JointCount &&
               links->_version == m_LinksVersion && links->_size == m_LinkCount;
    }
    // Builds the table from the lists; allocates only when the bridge has grown past every earlier
    // size.
    void Build(JointList& joints, LinkList& links);
    // Whether the parts may read the table: set by the controller's step from Matches for as long
    // as nothing the step calls can have changed the registry, and cleared when the step ends.
    bool IsCurrent() const { return m_Current; }
    void SetCurrent(bool current) { m_Current = current; }

    // The slot of the joint at that registry index while the table is current; null otherwise.
    JointSlot* JointAt(int32_t index, const BridgeJoint* joint)
    {
        return m_Current && static_cast<uint32_t>(index) < static_cast<uint32_t>(m_JointCount) &&
                       m_JointItems[index].Get() == joint
                   ? &m_JointSlots[index]
                   : nullptr;
    }
    // The slot of the link at that registry index while the table is current and these are still
    // the ends it lists; null otherwise.
    LinkSlot* LinkAt(int32_t index, const BridgeJoint* start, const BridgeJoint* end)
    {
        if (!m_Current || static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_LinkCount))
            return nullptr;
        LinkSlot& slot = m_LinkSlots[index];
        const int32_t a = slot.ends[0], b = slot.ends[1];
        if (a < 0 || b < 0)
            return nullptr;
        if (m_JointItems[a].Get() == start && m_JointItems[b].Get() == end)
            return &slot;
        // The link was set up anew or detached: the next step rebuilds the table.
        m_Stale = true;
        return nullptr;
    }
    // The joint's connections, when its connection list is the one the table was built from and
    // has not changed since.
    const ConnectionSlot* ConnectionsOf(const JointSlot& slot, int32_t index, const BridgeJoint::ConnectionList* list)
    {
        if (list == m_ConnectionListItems[index].Get() && list != nullptr && list->_size == slot.connectionCount &&
            list->_version == slot.connectionsVersion)
            return m_ConnectionSlots + slot.firstConnection;
        // A link came or went at this joint: the next step rebuilds the table.
        if (list != nullptr || m_ConnectionListItems[index].Get() != nullptr)
            m_Stale = true;
        return nullptr;
    }
    // Slots named by a current table's slots.
    JointSlot& JointSlotAt(int32_t index) { return m_JointSlots[index]; }
    LinkSlot& LinkSlotAt(int32_t index) { return m_LinkSlots[index]; }

private:
    Ref<JointList> m_Joints;
    Ref<LinkList> m_Links;
    int32_t m_JointsVersion = 0;
    int32_t m_JointCount = 0;
    int32_t m_LinksVersion = 0;
    int32_t m_LinkCount = 0;
    bool m_Current = false;
    // A joint's connections or a link's ends changed since the build.
    bool m_Stale = false;
    // Each joint's connection list, held so that a list the table names is never another one made
    // where a collected one was.
    Ref<Mirel::ScriptRuntime::ManagedArray<Ref<BridgeJoint::ConnectionList>>> m_ConnectionLists;
    // The slots, packed in arrays of four-byte words.
    Ref<Mirel::ScriptRuntime::ManagedArray<int32_t>> m_JointStorage;
    Ref<Mirel::ScriptRuntime::ManagedArray<int32_t>> m_LinkStorage;
    Ref<Mirel::ScriptRuntime::ManagedArray<int32_t>> m_ConnectionStorage;
    // Into the arrays above and the joints list's items, as Build left them: valid while the
    // table is current (the lists unchanged, so their item arrays too).
    const Ref<BridgeJoint>* m_JointItems = nullptr;
    const Ref<BridgeJoint::ConnectionList>* m_ConnectionListItems = nullptr;
    JointSlot* m_JointSlots = nullptr;
    LinkSlot* m_LinkSlots = nullptr;
    ConnectionSlot* m_ConnectionSlots = nullptr;
};

} // namespace Game
