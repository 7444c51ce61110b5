#pragma once

#include "Runtime/BaseClasses/Object.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// The per-frame update lists of behaviours (update, fixed, late) and the links their members join them by.

class Behaviour;

// A link of one update list, embedded in the object that joins: {previous, next, owner}, and the
// owner's direct call when it has one. An unlinked node has null neighbours; an object leaves a
// list by unlinking its own node, without the manager. Main thread, like the lists.
struct UpdateListNode
{
    // The owner's per-frame call made from what the node holds, without asking the owner:
    // call(context, target, instanceID). Only a DirectUpdateListNode has one.
    using DirectCall = void (*)(const void* context, void* target, InstanceID instanceID);

    UpdateListNode* previous = nullptr;
    UpdateListNode* next = nullptr;
    Behaviour* owner = nullptr;
    DirectCall directCall = nullptr;

    bool IsLinked() const { return previous != nullptr; }
    // A pass about to call this node next moves on to the following one.
    void Unlink();
    void ClearDirectCall();
    // Leaves any list on destruction, so that no list keeps a dangling link.
    ~UpdateListNode() { Unlink(); }
};

// A node that can carry its owner's direct call, for a script component its method invoked on its
// managed twin. A pass makes that call in place of the manager's method whenever it is set. The
// owner sets it once it has found that its call stands as it is and clears it whenever anything
// that call reads changes; unlinking clears it too, so a node joins without one. Set and cleared
// only through SetDirectCall and ClearDirectCall, which tell the passes that remember it.
struct DirectUpdateListNode : UpdateListNode
{
    const void* directContext = nullptr;
    void* directTarget = nullptr;
    InstanceID directInstanceID = 0;

    void SetDirectCall(DirectCall call, const void* context, void* target, InstanceID instanceID);
};

// The head of a circular list of nodes; an empty list points at itself.
struct UpdateListHead
{
    UpdateListNode sentinel;

    UpdateListHead();
    UpdateListHead(const UpdateListHead&) = delete;
    UpdateListHead& operator=(const UpdateListHead&) = delete;
    ~UpdateListHead();

    bool IsEmpty() const { return sentinel.next == &sentinel; }
    UpdateListNode* First() const { return sentinel.next; }
    void PushBack(UpdateListNode& node);
    // Moves every node of other, in order, to the tail of this list.
    void SpliceBack(UpdateListHead& other);
    // Moves every node of other, in order, in front of position, a node of this list or its
    // sentinel.
    void SpliceBefore(UpdateListNode& position, UpdateListHead& other);
    // Every node lets go of the list.
    void Clear();
};

// Ordered lists of behaviours, one pair per order key: the current list, walked by each pass, and
// the pending list, which collects the joins until the next pass begins. Main thread only.
class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
    virtual ~BaseBehaviourManager();

    virtual void Update() = 0;

    // Unlinks the node from wherever it is and appends it to the key's pending list. Allocates only
    // the first time a key is used.
    void Join(UpdateListNode& node, int32_t orderKey);

protected:
    // One pass: integrate the pending lists, then walk every key's current list in ascending key
    // order, calling the member function on each owner. Members may leave or join others while it
    // runs; joins wait for the next pass. Each list is walked in place, as if detached: the walk
    // holds the next node to call, which unlinking moves on, and the nodes it has called stand
    // before it as the current list. A pass run from a member's call sees only those, and the
    // pending nodes it integrates go after them.
    template <class Call>
    void RunPass(Call call);

private:
    struct Lists
    {
        UpdateListHead current;
        UpdateListHead pending;
    };
    // What the last pass found at each step, in walk order: the node, the node after it and the
    // node's direct call. The members lie apart in memory and a list gives the processor no
    // address ahead of time; while no list or direct call has changed since a whole pass wrote
    // them (m_RecordsVersion), the next pass walks these alone, reading no member, and fetches the
    // call targets a few steps ahead. Otherwise a step reads its node and writes its record, and
    // the records only hint at what to fetch.
    struct WalkRecord
    {
        UpdateListNode* node;
        UpdateListNode* next;
        UpdateListNode::DirectCall call;
        const void* context;
        void* target; // the direct call's target, else the member (a Behaviour)
        InstanceID instanceID;
    };
    static constexpr size_t kWalkPrefetchDistance = 8;

    std::map<int32_t, Lists*> m_Lists;
    // Grows with the largest pass and keeps its storage, so a steady pass allocates nothing.
    std::vector<WalkRecord> m_WalkRecords;
    // Its size, kept beside it so that each step compares without dividing.
    size_t m_WalkRecordCount = 0;
    // The list version the records hold good for; 0 for none.
    uint64_t m_RecordsVersion = 0;
};

// Run Behaviour::Update, FixedUpdate or LateUpdate on their members; UpdateManager runs Update
// on a list nobody joins in this engine, and the player loop still runs it.
class BehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class UpdateManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The four singletons, created by the Behaviour class's initialisation and deleted by its
// clean-up; null outside that time.
BehaviourManager* GetBehaviourManagerPtr();
FixedBehaviourManager* GetFixedBehaviourManagerPtr();
LateBehaviourManager* GetLateBehaviourManagerPtr();
UpdateManager* GetUpdateManagerPtr();
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();

void CreateBehaviourManagers();
void DestroyBehaviourManagers();
