#pragma once

#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

// Object user lists: the two-way links between engine objects and the objects that use them.

class Object;
class ObjectUserListNode;

// The objects that use an engine object, or that it uses, with every link stored on both sides
// and each side knowing the other's position: either side leaves in constant time, and the owner
// can send an engine message to all its partners. A list links to other lists and to nodes; a
// node links to at most one list. Removing a link moves the last entry into its place, so the
// order of entries is not kept. Destroying a list or a node unlinks it from every partner first.
// Both are members of their owner object and never copied. Main thread.
//
//   ObjectUserList m_Users{*this};          // in the used object
//   ObjectUserListNode m_Controller{*this}; // in a user
//   m_Controller.SetTarget(&controller.m_Users);
//   m_Users.SendMessage(kOnDidModifyAnimatorController, data);
class ObjectUserList
{
public:
    // One link: the partner and, for a list partner, the position of the matching entry there;
    // -1 marks a node partner.
    struct Entry
    {
        void* partner;
        int32_t partnerIndex;

        bool IsNode() const { return partnerIndex < 0; }
        ObjectUserList& List() const { return *static_cast<ObjectUserList*>(partner); }
        ObjectUserListNode& Node() const { return *static_cast<ObjectUserListNode*>(partner); }
    };

    explicit ObjectUserList(Object& owner, MemoryLabel label = kMemBaseObject);
    ~ObjectUserList();
    ObjectUserList(const ObjectUserList&) = delete;
    ObjectUserList& operator=(const ObjectUserList&) = delete;

    // Links this list and another one (never the list itself) both ways.
    void AddUser(ObjectUserList& other);
    // Unlinks every partner (nodes are left without a target) and empties the list.
    void Clear();
    // Sends the message to the owner of every partner whose class takes it, from the last entry to
    // the first. A receiver may remove links meanwhile (its own included): the walk goes on from
    // the smaller of the current count and its position, so it never reads past the end.
    void SendMessage(const MessageDescriptor& message, MessagePayload& data);

    Object& GetOwner() const { return *m_Owner; }
    int GetSize() const { return int(m_Entries.size()); }
    bool IsEmpty() const { return m_Entries.empty(); }
    const Entry& GetEntry(int index) const { return m_Entries[size_t(index)]; }
    // The owner of the partner at the index.
    Object& GetPartnerOwner(int index) const;

private:
    friend class ObjectUserListNode;

    // Moves the last entry into the place and tells its partner the new position.
    void RemoveEntryAt(int index);

    Object* m_Owner;
    dynamic_array<Entry> m_Entries;
};

// A user's one link to an object user list. Unlinked (no target, index -1) when made.
class ObjectUserListNode
{
public:
    explicit ObjectUserListNode(Object& owner) : m_Owner(&owner) {}
    ~ObjectUserListNode() { Clear(); }
    ObjectUserListNode(const ObjectUserListNode&) = delete;
    ObjectUserListNode& operator=(const ObjectUserListNode&) = delete;

    // Leaves the current list, then links to the given one (none: stays unlinked).
    void SetTarget(ObjectUserList* list);
    // Leaves the current list, if any.
    void Clear();

    Object& GetOwner() const { return *m_Owner; }
    ObjectUserList* GetTarget() const { return m_Target; }
    // The position of the node's entry in the target list; -1 when unlinked.
    int GetIndex() const { return m_Index; }
    bool IsLinked() const { return m_Target != nullptr; }

private:
    friend class ObjectUserList;

    Object* m_Owner;
    ObjectUserList* m_Target = nullptr;
    int32_t m_Index = -1;
};
