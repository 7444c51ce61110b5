#pragma once

#include <cstddef>

// The one-frame users of a resource: intermediate renderers that draw a mesh, or a canvas's batch
// data, without a scene object. The resource keeps an IntermediateUserList and tells each user when
// it is destroyed (the user forgets it and draws nothing) or when its bounds change; a user that
// goes first unlinks itself. The resource's layer knows users only through this interface, so a
// mesh never sees the renderer classes. Main thread.
//
//   mesh->GetIntermediateUsers().Add(renderer->GetUserNode());
//   ...
//   NotifyIntermediateUsers(mesh->GetIntermediateUsers(), kIntermediateResourceDestroyed);

class IIntermediateUser
{
public:
    // The resource goes; the user's node has already left the list.
    virtual void OnResourceDestroyed() = 0;
    virtual void OnResourceBoundsChanged() = 0;

protected:
    ~IIntermediateUser() = default;
};

// A user's place in one resource's list; owned by the user, which it names.
struct IntermediateUserNode
{
    IntermediateUserNode* next = nullptr;
    IntermediateUserNode* previous = nullptr;
    IIntermediateUser* owner = nullptr;

    explicit IntermediateUserNode(IIntermediateUser* user = nullptr) : owner(user) {}
    ~IntermediateUserNode() { Unlink(); }
    IntermediateUserNode(const IntermediateUserNode&) = delete;
    IntermediateUserNode& operator=(const IntermediateUserNode&) = delete;

    bool IsInList() const { return previous != nullptr; }
    void Unlink()
    {
        if (previous == nullptr)
            return;
        previous->next = next;
        next->previous = previous;
        previous = nullptr;
        next = nullptr;
    }
};

// Circular around a sentinel node. A list that goes tells its remaining users, so no user keeps
// a pointer to a resource that is gone.
class IntermediateUserList
{
public:
    IntermediateUserList() { m_Head.next = m_Head.previous = &m_Head; }
    ~IntermediateUserList()
    {
        NotifyResourceDestroyed();
        m_Head.next = m_Head.previous = nullptr;
    }
    IntermediateUserList(const IntermediateUserList&) = delete;
    IntermediateUserList& operator=(const IntermediateUserList&) = delete;

    // At the end; a node in another list leaves it first.
    void Add(IntermediateUserNode& node)
    {
        node.Unlink();
        node.previous = m_Head.previous;
        node.next = &m_Head;
        m_Head.previous->next = &node;
        m_Head.previous = &node;
    }
    bool IsEmpty() const { return m_Head.next == &m_Head; }
    size_t GetCount() const
    {
        size_t count = 0;
        for (const IntermediateUserNode* node = m_Head.next; node != &m_Head; node = node->next)
            ++count;
        return count;
    }

    // Empties the list, unlinking each user before telling it, so that a user may destroy itself
    // or join another list from the call.
    void NotifyResourceDestroyed()
    {
        while (!IsEmpty())
        {
            IntermediateUserNode* node = m_Head.next;
            node->Unlink();
            node->owner->OnResourceDestroyed();
        }
    }

    // Tells each user from a detached copy of the list, which the user rejoins before it is told:
    // a user that leaves (or is destroyed) meanwhile is simply not told again.
    void NotifyResourceBoundsChanged()
    {
        IntermediateUserList detached;
        while (!IsEmpty())
            detached.Add(*m_Head.next);
        while (!detached.IsEmpty())
        {
            IntermediateUserNode* node = detached.m_Head.next;
            Add(*node);
            node->owner->OnResourceBoundsChanged();
        }
    }

private:
    IntermediateUserNode m_Head;
};

// What a resource tells its users.
enum IntermediateUserNotification : int
{
    kIntermediateResourceDestroyed = 0,
    kIntermediateResourceBoundsChanged = 1,
};

// Tells every user, oldest first, through the list's walk of that kind; any other kind tells
// no one. The destroyed kind leaves the list empty.
inline void NotifyIntermediateUsers(IntermediateUserList& list, int kind)
{
    if (kind == kIntermediateResourceDestroyed)
        list.NotifyResourceDestroyed();
    else if (kind == kIntermediateResourceBoundsChanged)
        list.NotifyResourceBoundsChanged();
}
