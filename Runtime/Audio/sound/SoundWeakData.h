#pragma once

#include "Runtime/Core/Containers/ListElement.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

// The counted block behind the sound layer's handles: the target creates it with one reference
// of its own, every handle adds one, and the target clears its pointer and drops its reference
// when it dies, so handles see null from then on. Only the count is shared between threads.
// (The engine's WeakPtrSharedData lives with the managers, which the audio library may not use.)
template <class T>
class SoundWeakData : public ThreadSharedObject
{
public:
    SoundWeakData(MemoryLabel label, T* target) : ThreadSharedObject(label), m_Target(target) {}

    T* GetTarget() const { return m_Target; }
    void ClearTarget() { m_Target = nullptr; }

private:
    T* m_Target;
};

// A member's link in one of the audio library's intrusive lists, knowing the member it belongs to.
template <class T>
class SoundListNode : public ListElement
{
public:
    explicit SoundListNode(T* owner) : m_Owner(owner) {}
    T* GetOwner() const { return m_Owner; }

private:
    T* m_Owner;
};

// Walks a list of SoundListNode<T> members; the next member is taken before the body runs, so the
// body may unlink (or destroy) the member it is given.
template <class T, class Body>
void ForEachSoundListMember(ListElement& list, Body&& body)
{
    ListElement* element = list.Next();
    while (element != nullptr && element != &list)
    {
        ListElement* next = element->Next();
        body(static_cast<SoundListNode<T>*>(element)->GetOwner());
        element = next;
    }
}

inline bool SoundListIsEmpty(const ListElement& list)
{
    return list.Next() == nullptr || list.Next() == &list;
}
