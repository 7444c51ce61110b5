#include "Runtime/BaseClasses/ObjectUserList.h"

#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Core/Diagnostics/Assert.h"

#include <algorithm>

ObjectUserList::ObjectUserList(Object& owner, MemoryLabel label) : m_Owner(&owner), m_Entries(label)
{
}

// A partner that outlived the list would keep a position in freed memory.
ObjectUserList::~ObjectUserList()
{
    Clear();
}

void ObjectUserList::AddUser(ObjectUserList& other)
{
    // A link of a list to itself would hold two entries that each name the other's place.
    MIREL_ASSERT(&other != this);
    if (&other == this)
        return;
    const int32_t index = int32_t(m_Entries.size());
    m_Entries.push_back({&other, int32_t(other.m_Entries.size())});
    other.m_Entries.push_back({this, index});
}

void ObjectUserList::Clear()
{
    // A partner list's removal may move one of its entries and renumber the matching entry here;
    // that entry is always one not yet visited, so reading each entry when it is reached is enough.
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.IsNode())
        {
            entry.Node().m_Target = nullptr;
            entry.Node().m_Index = -1;
        }
        else
        {
            entry.List().RemoveEntryAt(entry.partnerIndex);
        }
    }
    m_Entries = dynamic_array<Entry>(m_Entries.get_memory_label());
}

void ObjectUserList::SendMessage(const MessageDescriptor& message, MessagePayload& data)
{
    const MessageRegistry* registry = GetMessageHandler();
    if (registry == nullptr || !message.IsValid())
        return;
    for (int i = int(m_Entries.size()) - 1; i >= 0;)
    {
        registry->SendMessageToObject(GetPartnerOwner(i), message.messageIndex, data);
        i = std::min(int(m_Entries.size()), i) - 1;
    }
}

Object& ObjectUserList::GetPartnerOwner(int index) const
{
    const Entry& entry = m_Entries[size_t(index)];
    return entry.IsNode() ? entry.Node().GetOwner() : entry.List().GetOwner();
}

void ObjectUserList::RemoveEntryAt(int index)
{
    MIREL_ASSERT(index >= 0 && size_t(index) < m_Entries.size());
    const size_t last = m_Entries.size() - 1;
    if (size_t(index) != last)
    {
        const Entry moved = m_Entries[last];
        m_Entries[size_t(index)] = moved;
        if (moved.IsNode())
            moved.Node().m_Index = index;
        else
            moved.List().m_Entries[size_t(moved.partnerIndex)].partnerIndex = index;
    }
    m_Entries.pop_back();
}

void ObjectUserListNode::SetTarget(ObjectUserList* list)
{
    Clear();
    if (list == nullptr)
        return;
    m_Target = list;
    m_Index = int32_t(list->m_Entries.size());
    list->m_Entries.push_back({this, -1});
}

void ObjectUserListNode::Clear()
{
    if (m_Target == nullptr)
        return;
    m_Target->RemoveEntryAt(m_Index);
    m_Target = nullptr;
    m_Index = -1;
}
