#pragma once

// The link of an intrusive, circular, doubly linked list. A list is a sentinel element whose
// neighbours are the first and last members (both null while the sentinel has never held one);
// a member's links are null exactly while it is in no list. Walk a list from the sentinel's next
// back to the sentinel. Not synchronised: one thread owns a list and its members' links.
//
//     ListElement list;                 // the sentinel
//     item.InsertBefore(list);          // append
//     for (ListElement* e = list.Next(); e != nullptr && e != &list; e = e->Next()) ...
//     item.RemoveFromList();
class ListElement
{
public:
    ListElement() = default;
    ListElement(const ListElement&) = delete;
    ListElement& operator=(const ListElement&) = delete;
    // A member leaves its list; a sentinel must be empty by now.
    ~ListElement() { RemoveFromList(); }

    bool IsInList() const { return m_Next != nullptr; }
    ListElement* Next() const { return m_Next; }
    ListElement* Previous() const { return m_Previous; }

    // Links this element in front of position (front of the sentinel: the end of its list),
    // unlinking it first from wherever it is.
    void InsertBefore(ListElement& position)
    {
        RemoveFromList();
        if (position.m_Next == nullptr)
        {
            // An empty sentinel links to itself.
            position.m_Next = &position;
            position.m_Previous = &position;
        }
        m_Next = &position;
        m_Previous = position.m_Previous;
        m_Previous->m_Next = this;
        position.m_Previous = this;
    }

    void RemoveFromList()
    {
        if (m_Next == nullptr)
            return;
        m_Previous->m_Next = m_Next;
        m_Next->m_Previous = m_Previous;
        m_Next = nullptr;
        m_Previous = nullptr;
    }

private:
    ListElement* m_Previous = nullptr;
    ListElement* m_Next = nullptr;
};
