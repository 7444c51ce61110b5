#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class Behaviour;

// A link of one update list, embedded in the object that joins: {previous, next, owner}. An
// unlinked node has null neighbours; an object leaves a list by unlinking its own node, without
// the manager.
struct UpdateListNode
{
    UpdateListNode* previous = nullptr;
    UpdateListNode* next = nullptr;
    Behaviour* owner = nullptr;

    bool IsLinked() const { return previous != nullptr; }
    void Unlink();
    // Leaves any list on destruction, so that no list keeps a dangling link.
    ~UpdateListNode() { Unlink(); }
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
    // order, calling the member function on each owner. Each list is walked detached: members may
    // leave or join others while it runs; joins wait for the next pass.
    template <class Call>
    void RunPass(Call call);

private:
    struct Lists
    {
        UpdateListHead current;
        UpdateListHead pending;
    };
    // Where the last pass found each member, in walk order: the member's node, the member and its
    // managed twin. A list gives the processor no address ahead of time, and its members lie apart
    // in memory, so each step would wait for the next node; a pass fetches the members a few steps
    // ahead from these instead. Only a hint: a member that left or moved is fetched in vain.
    struct WalkHint
    {
        const void* node;
        const void* owner;
        const void* twin;
    };
    static constexpr size_t kWalkHintDistance = 8;

    std::map<int32_t, Lists*> m_Lists;
    // Grows with the largest pass and keeps its storage, so a steady pass allocates nothing.
    std::vector<WalkHint> m_WalkHints;
    // Its size, kept beside it so that each step compares without dividing.
    size_t m_WalkHintCount = 0;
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
