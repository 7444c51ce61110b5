#include "Runtime/BaseClasses/GameObjects/BehaviourManager.h"

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// A list being walked by a pass: the next node to call, and the walk further out on the same
// list, whose next node is where this one ends (none: the list's end).
struct ListWalk
{
    UpdateListNode* next;
    const ListWalk* bound;
    const UpdateListHead* list;
    ListWalk* outer;
};
// Counts every change of a list (links and unlinks, splices) and of a node's direct call, so that
// a pass knows whether what it remembers of the lists still holds. Main thread.
uint64_t s_ListVersion = 1;

// The walks in progress, innermost first; passes nest when a member's call runs one. Main thread.
ListWalk* s_Walks = nullptr;

ListWalk* InnermostWalkOf(const UpdateListHead& list)
{
    for (ListWalk* walk = s_Walks; walk != nullptr; walk = walk->outer)
    {
        if (walk->list == &list)
            return walk;
    }
    return nullptr;
}

// Enters a walk and leaves it on every way out of the scope.
struct ScopedWalk
{
    ListWalk walk;
    explicit ScopedWalk(UpdateListHead& list)
        : walk{list.First(), InnermostWalkOf(list), &list, s_Walks}
    {
        s_Walks = &walk;
    }
    ~ScopedWalk() { s_Walks = walk.outer; }
    ScopedWalk(const ScopedWalk&) = delete;
    ScopedWalk& operator=(const ScopedWalk&) = delete;
};
} // namespace

void UpdateListNode::Unlink()
{
    if (previous == nullptr)
        return;
    for (ListWalk* walk = s_Walks; walk != nullptr; walk = walk->outer)
    {
        if (walk->next == this)
            walk->next = next;
    }
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
    directCall = nullptr;
    ++s_ListVersion;
}

void DirectUpdateListNode::SetDirectCall(DirectCall call, const void* context, void* target, InstanceID instanceID)
{
    directContext = context;
    directTarget = target;
    directInstanceID = instanceID;
    directCall = call;
    ++s_ListVersion;
}

void UpdateListNode::ClearDirectCall()
{
    if (directCall == nullptr)
        return;
    directCall = nullptr;
    ++s_ListVersion;
}

UpdateListHead::UpdateListHead()
{
    sentinel.previous = &sentinel;
    sentinel.next = &sentinel;
}

UpdateListHead::~UpdateListHead()
{
    Clear();
}

void UpdateListHead::PushBack(UpdateListNode& node)
{
    MIREL_ASSERT(!node.IsLinked());
    node.previous = sentinel.previous;
    node.next = &sentinel;
    sentinel.previous->next = &node;
    sentinel.previous = &node;
    ++s_ListVersion;
}

void UpdateListHead::SpliceBack(UpdateListHead& other)
{
    SpliceBefore(sentinel, other);
}

void UpdateListHead::SpliceBefore(UpdateListNode& position, UpdateListHead& other)
{
    if (other.IsEmpty())
        return;
    UpdateListNode* first = other.sentinel.next;
    UpdateListNode* last = other.sentinel.previous;
    first->previous = position.previous;
    position.previous->next = first;
    last->next = &position;
    position.previous = last;
    other.sentinel.previous = &other.sentinel;
    other.sentinel.next = &other.sentinel;
    ++s_ListVersion;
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
    Lists*& lists = m_Lists[orderKey];
    if (lists == nullptr)
        lists = MIREL_NEW(Lists, kMemBaseObject);
    node.Unlink();
    lists->pending.PushBack(node);
}

template <class Call>
void BaseBehaviourManager::RunPass(Call call)
{
    // A pass run from a member's call walks the lists as they stand, which its records do not
    // describe, and writes over the records of the pass around it.
    const bool nested = s_Walks != nullptr;
    if (nested)
        ++s_ListVersion;
    // A walk in progress on a key has called the nodes before its next one: the joins go after
    // those.
    for (auto& [key, lists] : m_Lists)
    {
        if (const ListWalk* walk = nested ? InnermostWalkOf(lists->current) : nullptr)
            lists->current.SpliceBefore(*walk->next, lists->pending);
        else
            lists->current.SpliceBack(lists->pending);
    }

    const uint64_t version = s_ListVersion;
    // Keys added during the pass land in the map after the one being walked, with empty current
    // lists, so the iteration stays valid and they are skipped until the next pass.
    size_t position = 0;
    for (auto& [key, lists] : m_Lists)
    {
        UpdateListHead& list = lists->current;
        ScopedWalk scope(list);
        ListWalk& walk = scope.walk;
        for (;;)
        {
            UpdateListNode* node = walk.next;
            if (node == (walk.bound != nullptr ? walk.bound->next : &list.sentinel))
                break;
            // The records are read and written by index against their current count: a member's
            // call may run a pass of its own.
            const size_t count = m_WalkRecordCount;
            if (position + kWalkPrefetchDistance < count)
                __builtin_prefetch(m_WalkRecords[position + kWalkPrefetchDistance].target);
            UpdateListNode::DirectCall direct;
            const void* context;
            void* target;
            InstanceID instanceID;
            if (m_RecordsVersion == s_ListVersion && position < count && m_WalkRecords[position].node == node)
            {
                const WalkRecord& record = m_WalkRecords[position];
                walk.next = record.next;
                direct = record.call;
                context = record.context;
                target = record.target;
                instanceID = record.instanceID;
            }
            else
            {
                if (position + kWalkPrefetchDistance < count)
                    __builtin_prefetch(m_WalkRecords[position + kWalkPrefetchDistance].node);
                direct = node->directCall;
                if (direct != nullptr)
                {
                    const auto& directNode = static_cast<const DirectUpdateListNode&>(*node);
                    context = directNode.directContext;
                    target = directNode.directTarget;
                    instanceID = directNode.directInstanceID;
                }
                else
                {
                    context = nullptr;
                    target = node->owner;
                    instanceID = 0;
                }
                const WalkRecord record{node, node->next, direct, context, target, instanceID};
                if (position < count)
                    m_WalkRecords[position] = record;
                else
                {
                    m_WalkRecords.push_back(record);
                    m_WalkRecordCount = m_WalkRecords.size();
                }
                walk.next = node->next;
            }
            ++position;
            // Nothing of the node is read once the call has begun: it may destroy its owner.
            if (direct != nullptr)
                direct(context, target, instanceID);
            else
                call(*static_cast<Behaviour*>(target));
        }
    }
    if (position < m_WalkRecordCount)
    {
        m_WalkRecords.resize(position);
        m_WalkRecordCount = position;
    }
    // Good for the next pass only when this one walked every list from end to end and nothing
    // changed while it ran.
    m_RecordsVersion = !nested && s_ListVersion == version ? version : 0;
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
