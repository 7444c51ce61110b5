/*
 * Runs the per-frame calls of behaviours from intrusive lists kept per order key. Join puts a node
 * on its key's pending list; RunPass first merges the pending lists into the current ones, then
 * walks the keys in ascending order and calls each member, either directly through its method
 * record or through the function the manager passes in. The four managers differ only in that
 * function. A node can leave at any moment through Unlink, even from within its own call.
 */
#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Platform/ScriptRuntime/InlineInvocation.h"

namespace
{
// Called from the catch block of CallDirect, so it has to be set before a direct call can throw.
BaseBehaviourManager::DirectCallFailed s_DirectCallFailed = nullptr;
} // namespace

void BaseBehaviourManager::SetDirectCallFailed(DirectCallFailed handler)
{
    s_DirectCallFailed = handler;
}

// Does nothing on an unlinked node, which lets Join and the node's destructor call it blindly.
// Leaving a list also drops directMethod, so a node that joins again is called through its owner
// until a method is set anew.
void UpdateListNode::Unlink()
{
    if (previous == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
    directMethod = nullptr;
}

// With the sentinel linked to itself, inserting and unlinking never meet a null neighbour, not
// even in an empty list.
UpdateListHead::UpdateListHead()
{
    sentinel.previous = &sentinel;
    sentinel.next = &sentinel;
}

UpdateListHead::~UpdateListHead()
{
    // Members may outlive the list, so they are unlinked before the sentinel they point to goes
    // away.
    Clear();
}

void UpdateListHead::PushBack(UpdateListNode& node)
{
    MIREL_ASSERT(!node.IsLinked());
    node.previous = sentinel.previous;
    node.next = &sentinel;
    sentinel.previous->next = &node;
    sentinel.previous = &node;
}

// Relinks only the two ends, so the cost does not grow with the number of nodes. A, B spliced with
// C, D gives A, B, C, D and leaves other empty and usable.
void UpdateListHead::SpliceBack(UpdateListHead& other)
{
    if (other.IsEmpty())
        return;
    UpdateListNode* first = other.sentinel.next;
    UpdateListNode* last = other.sentinel.previous;
    first->previous = sentinel.previous;
    sentinel.previous->next = first;
    last->next = &sentinel;
    sentinel.previous = last;
    other.sentinel.previous = &other.sentinel;
    other.sentinel.next = &other.sentinel;
}

void UpdateListHead::Clear()
{
    while (!IsEmpty())
        sentinel.next->Unlink();
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& [key, lists] : m_Lists)
        MIREL_DELETE(lists, kMemBaseObject);
}

void BaseBehaviourManager::Join(UpdateListNode& node, int32_t orderKey)
{
    // The map lookup inserts a null entry for a new key, which is filled at once, since RunPass
    // dereferences every entry.
    Lists*& lists = m_Lists[orderKey];
    if (lists == nullptr)
        lists = MIREL_NEW(Lists, kMemBaseObject);
    // A node that is already a member loses its old place, so joining again moves it to the end of
    // its key's order.
    node.Unlink();
    lists->pending.PushBack(node);
}

// The node's direct call, the runtime's inline invocation with the exception handled apart. Nothing
// of the node is read once the call has begun: it may destroy its owner.
[[gnu::always_inline]] inline void CallDirect(const Mirel::ScriptRuntime::MethodRecord& method, void* target,
                                              InstanceID instanceID)
{
    // Declared outside the try block so that the handler can still be given the frame.
    Mirel::ScriptRuntime::ManagedFrame frame(&method);
    try
    {
        method.invoker(&method, target, nullptr);
    }
    catch (...)
    {
        MIREL_ASSERT(s_DirectCallFailed != nullptr);
        // The id was passed by value, so it can still name the object if the call destroyed it.
        s_DirectCallFailed(frame, instanceID);
    }
}

template <class Call>
void BaseBehaviourManager::RunPass(Call call)
{
    // All keys are merged before any is walked. A behaviour that joins a later key during the pass
    // therefore still waits for the next pass.
    for (auto& [key, lists] : m_Lists)
        lists->current.SpliceBack(lists->pending);

    // Keys added during the pass land in the map after the one being walked, with empty current
    // lists, so the iteration stays valid and they are skipped until the next pass.
    size_t position = 0;
    for (auto& [key, lists] : m_Lists)
    {
        // Members not yet called sit on this local list and return to current one by one, each
        // before its call. The loop takes the first node afresh every time, so a call may unlink
        // or destroy any member, including the one that would have come next.
        UpdateListHead walk;
        walk.SpliceBack(lists->current);
        UpdateListNode& tail = lists->current.sentinel;
        while (!walk.IsEmpty())
        {
            // The hints are read and written by index against their current count: a member's call
            // may run a pass of its own.
            if (position + kWalkHintDistance < m_WalkHintCount)
            {
                // At position 0 this fetches what the last pass recorded at position 8. A prefetch
                // of a stale address does not fault, so the pointers need no check.
                const WalkHint& ahead = m_WalkHints[position + kWalkHintDistance];
                __builtin_prefetch(ahead.node);
                __builtin_prefetch(ahead.target);
            }
            // Moves the first node of the walk to the tail of the current list in one step.
            UpdateListNode& node = *walk.sentinel.next;
            const Mirel::ScriptRuntime::MethodRecord* direct = node.directMethod;
            const WalkHint hint{&node, direct != nullptr ? node.directTarget : node.owner};
            if (position < m_WalkHintCount)
                m_WalkHints[position] = hint;
            else
            {
                m_WalkHints.push_back(hint);
                m_WalkHintCount = m_WalkHints.size();
            }
            ++position;
            walk.sentinel.next = node.next;
            node.next->previous = &walk.sentinel;
            node.previous = tail.previous;
            node.next = &tail;
            tail.previous->next = &node;
            tail.previous = &node;
            if (direct != nullptr)
                CallDirect(*direct, node.directTarget, node.directInstanceID);
            else
                call(*node.owner);
        }
    }
    // A pass shorter than the last one cuts the stale tail: 100 hints and 90 members leave 90.
    // Shrinking a vector keeps its storage.
    if (position < m_WalkHintCount)
    {
        m_WalkHints.resize(position);
        m_WalkHintCount = position;
    }
}

void BehaviourManager::Update()
{
    RunPass([](Behaviour& behaviour) { behaviour.Update(); });
}

void FixedBehaviourManager::Update()
{
    RunPass([](Behaviour& behaviour) { behaviour.FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    RunPass([](Behaviour& behaviour) { behaviour.LateUpdate(); });
}

void UpdateManager::Update()
{
    RunPass([](Behaviour& behaviour) { behaviour.Update(); });
}

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

// Takes the pointer by reference and nulls it, so the getters return null afterwards and a second
// call does nothing.
template <class T>
void Delete(T*& manager)
{
    if (manager != nullptr)
        MIREL_DELETE(manager, kMemBaseObject);
    manager = nullptr;
}
} // namespace

BehaviourManager* GetBehaviourManagerPtr()
{
    return s_BehaviourManager;
}
FixedBehaviourManager* GetFixedBehaviourManagerPtr()
{
    return s_FixedBehaviourManager;
}
LateBehaviourManager* GetLateBehaviourManagerPtr()
{
    return s_LateBehaviourManager;
}
UpdateManager* GetUpdateManagerPtr()
{
    return s_UpdateManager;
}
// The reference getters require the managers to exist; code that may run outside their lifetime
// needs the Ptr forms.
BehaviourManager& GetBehaviourManager()
{
    MIREL_ASSERT(s_BehaviourManager != nullptr);
    return *s_BehaviourManager;
}
FixedBehaviourManager& GetFixedBehaviourManager()
{
    MIREL_ASSERT(s_FixedBehaviourManager != nullptr);
    return *s_FixedBehaviourManager;
}
LateBehaviourManager& GetLateBehaviourManager()
{
    MIREL_ASSERT(s_LateBehaviourManager != nullptr);
    return *s_LateBehaviourManager;
}
UpdateManager& GetUpdateManager()
{
    MIREL_ASSERT(s_UpdateManager != nullptr);
    return *s_UpdateManager;
}

// Each manager is checked on its own, so a repeated call keeps the existing ones together with
// their joined members.
void CreateBehaviourManagers()
{
    if (s_BehaviourManager == nullptr)
        s_BehaviourManager = MIREL_NEW(BehaviourManager, kMemBaseObject);
    if (s_FixedBehaviourManager == nullptr)
        s_FixedBehaviourManager = MIREL_NEW(FixedBehaviourManager, kMemBaseObject);
    if (s_LateBehaviourManager == nullptr)
        s_LateBehaviourManager = MIREL_NEW(LateBehaviourManager, kMemBaseObject);
    if (s_UpdateManager == nullptr)
        s_UpdateManager = MIREL_NEW(UpdateManager, kMemBaseObject);
}

void DestroyBehaviourManagers()
{
    Delete(s_BehaviourManager);
    Delete(s_FixedBehaviourManager);
    Delete(s_LateBehaviourManager);
    Delete(s_UpdateManager);
}
