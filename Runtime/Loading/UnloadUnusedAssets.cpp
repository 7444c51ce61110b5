/*
 * Finds loaded objects that nothing refers to any more and deletes them by mark and sweep.
 * CollectUnusedAssets drives one Collector in a fixed order: list the objects and pick the roots,
 * map instance IDs to entries, mark outwards from the roots, then delete what stayed unmarked.
 * Engine references, root callbacks and script scans all meet in Mark, which queues an entry at
 * most once. The queued operation closes unused files on the loading thread and collects in its
 * main-thread completion. Script support is optional and reached through one shared pointer.
 */
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Textures/TempBufferPool.h"

#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Transform/Transform.h"

#include <sparsehash/dense_hash_map>

#include <atomic>
#include <chrono>
#include <functional>

namespace
{
UnusedAssetsScripting* s_Scripting = nullptr;

constexpr ClassID kGameObjectClassID = 1;
constexpr ClassID kComponentClassID = 2;
constexpr ClassID kTransformClassID = 4;
constexpr ClassID kMonoBehaviourClassID = 114;
constexpr ClassID kAssetBundleClassID = 142;
constexpr uint32_t kKeepHideFlags = 32;
// Slots of the global manager table that hold process-wide managers.
constexpr int kGlobalManagerSlots = 23;

// The flags word holds the class ID in its low 29 bits and three state bits above. A marked
// persistent object of class 114 holds 114 + 2^29 + 2^30, and the mask gives back 114.
constexpr uint32_t kClassMask = (1u << 29) - 1;
constexpr uint32_t kMarkedBit = 1u << 29;
constexpr uint32_t kPersistentBit = 1u << 30;
constexpr uint32_t kKeepBit = 1u << 31;

// Marked when reached, never followed: their large reference lists (the preload list, a
// bundle's tables, the resource container) must keep nothing alive, and textures, meshes and
// scripts hold no references worth following.
bool IsNoFollowClass(ClassID classID)
{
    // Class 150 is PreloadData: following its m_Assets would keep the listed assets loaded for as
    // long as the list itself is.
    switch (classID)
    {
    case 27:
    case 28:
    case 43:
    case 78:
    case 84:
    case 89:
    case 115:
    case 117:
    case 142:
    case 147:
    case 149:
    case 150:
    case 158:
    case 171:
        return true;
    default:
        return false;
    }
}

// Class and persistence are read from the object once, in FindLiveObjects; later passes test these
// bits instead.
struct CollectorEntry
{
    Object* object;
    uint32_t flags;

    ClassID GetClassID() const { return ClassID(flags & kClassMask); }
    bool IsMarked() const { return (flags & kMarkedBit) != 0; }
    bool IsPersistent() const { return (flags & kPersistentBit) != 0; }
};

struct EntryHash
{
    size_t operator()(InstanceID instanceID) const { return HashInstanceID(instanceID); }
};
using EntryMap = google::dense_hash_map<InstanceID, int32_t, EntryHash, std::equal_to<InstanceID>,
                                        LabelStlAllocator<std::pair<const InstanceID, int32_t>, kMemTempAlloc>>;

using Clock = std::chrono::steady_clock;
// The seconds are narrowed to float before scaling, so 1500000 ns gives about 1.5 ms with roughly
// seven significant digits.
double Milliseconds(Clock::duration duration)
{
    return double(float(double(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count()) * 1e-9)) *
           1000.0;
}

// The marking state of one collection: entries, roots, the work stack, and the reference walk
// whose functor marks what each followed object refers to.
class Collector final : public GenerateIDFunctor, public GarbageCollectorRoots
{
public:
    explicit Collector(bool includeManaged) : m_IncludeManaged(includeManaged) {}

    // Has to run first: the map, the roots and the stack hold indices into m_Entries, so no entry
    // may be added, removed or moved once this returns.
    void FindLiveObjects()
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        CollectAllObjectsInInstanceIDMap(objects);
        m_Entries.reserve(objects.size());
        for (Object* object : objects)
        {
            uint32_t flags = uint32_t(object->GetClassID()) & kClassMask;
            if (object->IsPersistent())
                flags |= kPersistentBit;
            if ((object->GetHideFlags() & kKeepHideFlags) != 0)
                flags |= kKeepBit;
            m_Entries.push_back({object, flags});
        }
        for (size_t i = 0; i < m_Entries.size();)
        {
            const int verdict = Classify(m_Entries[i]);
            if (verdict < 0)
            {
                // The last entry fills the gap and i stays, so the moved entry is classified next:
                // dropping A from A, B, C puts C at index 0. Indices already in m_Roots lie below
                // i and are not disturbed.
                m_Entries[i] = m_Entries.back();
                m_Entries.pop_back();
                continue;
            }
            if (verdict > 0)
            {
                m_Entries[i].flags |= kMarkedBit;
                if (!IsNoFollowClass(m_Entries[i].GetClassID()))
                    m_Roots.push_back(int32_t(i));
            }
            ++i;
        }
    }

    void CreateObjectMapping()
    {
        // dense_hash_map needs its empty key before anything is inserted, and neither reserved key
        // may be used as a real one.
        m_Map.set_empty_key(kInstanceIDMapEmptyKey);
        m_Map.set_deleted_key(kInstanceIDMapDeletedKey);
        m_Map.resize(m_Entries.size() * 2);
        // Roots are left out because they are marked already; a reference to one simply misses in
        // Mark, as does a reference to an object Classify removed.
        for (size_t i = 0; i < m_Entries.size(); ++i)
            if (!m_Entries[i].IsMarked())
                m_Map.insert(std::make_pair(m_Entries[i].object->GetInstanceID(), int32_t(i)));
    }

    void MarkObjects()
    {
        // While this is set, Mark adds to m_Roots rather than m_Stack. It must be cleared before
        // the roots are counted below, because a root added after the count would not be followed.
        m_MarkingRoots = true;
        for (int slot = 0; slot < kGlobalManagerSlots; ++slot)
            if (Object* manager = GetGlobalManager(slot))
                Mark(manager->GetInstanceID());
        if (AssetBundleManager* bundles = GetAssetBundleManagerPtr())
        {
            dynamic_array<InstanceID> held(kMemTempAlloc);
            bundles->CollectRequestObjects(held);
            for (InstanceID id : held)
                Mark(id);
        }
        m_MarkingRoots = false;
        m_Stack.reserve(m_Entries.size());

        // Without managed references or installed scripting m_Scan stays null, and behaviours are
        // followed through their stored references alone.
        UnusedAssetsScripting* scripting = m_IncludeManaged ? s_Scripting : nullptr;
        if (scripting != nullptr)
            m_Scan = scripting->BeginScan(m_Entries.size(), &Collector::MarkReported, this);
        m_RemainingRoots.store(int32_t(m_Roots.size()));
        GetGlobalCallbacks().garbageCollectRoots.Invoke(static_cast<GarbageCollectorRoots&>(*this));
        if (m_Scan != nullptr)
            scripting->ScanStatics(m_Scan);

        for (;;)
        {
            // With three roots the index runs 2, 1, 0, then -1. The -1 pass still drains the stack
            // before leaving, so what the callbacks marked is followed even when there are no
            // roots.
            const int32_t index = m_RemainingRoots.fetch_sub(1) - 1;
            if (index >= 0)
                Follow(m_Roots[size_t(index)]);
            DrainStack();
            if (index < 0)
                break;
        }
        if (m_Scan != nullptr)
        {
            // Reports of the last starting points may still arrive at the end of the scan.
            scripting->EndScan(m_Scan);
            // Cleared before draining, so a behaviour reached only now takes the plain reference
            // walk and is not passed to a scan that has ended.
            m_Scan = nullptr;
            DrainStack();
        }
    }

    int32_t DeleteObjects()
    {
        dynamic_array<InstanceID> unused(kMemTempAlloc);
        dynamic_array<InstanceID> behaviours(kMemTempAlloc);
        for (const CollectorEntry& entry : m_Entries)
        {
            if (entry.IsMarked())
                continue;
            unused.push_back(entry.object->GetInstanceID());
            if (entry.GetClassID() == kMonoBehaviourClassID)
                behaviours.push_back(entry.object->GetInstanceID());
        }
        // Scripts run here and may destroy other objects, leaving entry pointers dangling, so each
        // behaviour is looked up again by ID and skipped if gone. These calls are made even when
        // marking left managed references out, and all of them come before the batch deletion.
        if (s_Scripting != nullptr)
            for (InstanceID id : behaviours)
                if (Object* behaviour = FindObjectInInstanceIDMap(id))
                    s_Scripting->CallDisableBeforeUnload(*behaviour);
        DeleteObjectsByInstanceID(unused.data(), unused.size());
        return int32_t(unused.size());
    }

    void MarkInstanceID(int32_t instanceID) override { Mark(instanceID); }

    // Returning the ID unchanged turns the remap walk into a plain visit: references are marked,
    // not rewritten.
    InstanceID VisitInstanceID(InstanceID instanceID, uint32_t) override
    {
        Mark(instanceID);
        return instanceID;
    }

private:
    // -1 removed from consideration, 1 root, 0 candidate.
    static int Classify(const CollectorEntry& entry)
    {
        const ClassID classID = entry.GetClassID();
        const bool keep = (entry.flags & kKeepBit) != 0;
        // A persistent object is a candidate even if it is a component, so stored prefabs can be
        // unloaded. Bundles leave the list and can be neither marked nor deleted here.
        if (entry.IsPersistent())
            return classID == kAssetBundleClassID ? -1 : (keep ? 1 : 0);
        if (classID == kGameObjectClassID || classID == kTransformClassID || classID == kAssetBundleClassID)
            return -1;
        // Tested before the general component rule, which would make every behaviour a root. One
        // that is neither attached nor flagged stays a candidate and survives only if something
        // reaches it.
        if (classID == kMonoBehaviourClassID)
            return static_cast<const Component*>(entry.object)->IsAttached() || keep ? 1 : 0;
        if (IsDerivedFrom(classID, kComponentClassID))
            return 1;
        return keep ? 1 : 0;
    }

    static void MarkReported(const InstanceID* instanceIDs, size_t count, void* userData)
    {
        Collector* collector = static_cast<Collector*>(userData);
        for (size_t i = 0; i < count; ++i)
            collector->Mark(instanceIDs[i]);
    }

    void Mark(InstanceID instanceID)
    {
        // Zero is the null reference; the other two are the table's reserved keys, which
        // dense_hash_map must not be asked to find.
        if (instanceID == 0 || instanceID == kInstanceIDMapEmptyKey || instanceID == kInstanceIDMapDeletedKey)
            return;
        const EntryMap::const_iterator found = m_Map.find(instanceID);
        if (found == m_Map.end())
            return;
        CollectorEntry& entry = m_Entries[size_t(found->second)];
        if (entry.IsMarked())
            return;
        // Set before the entry is queued, so cycles end: with A and B referring to each other, the
        // way back to A finds it marked.
        entry.flags |= kMarkedBit;
        if (IsNoFollowClass(entry.GetClassID()))
            return;
        if (m_MarkingRoots)
            m_Roots.push_back(found->second);
        else
            m_Stack.push_back(found->second);
    }

    // An explicit stack replaces recursion, so a long reference chain does not use up the call
    // stack. Follow may push more entries while this loop runs.
    void DrainStack()
    {
        while (!m_Stack.empty())
        {
            const int32_t index = m_Stack.back();
            m_Stack.pop_back();
            Follow(index);
        }
    }

    void Follow(int32_t index)
    {
        const CollectorEntry entry = m_Entries[size_t(index)];
        Object& object = *entry.object;
        switch (entry.GetClassID())
        {
        case kGameObjectClassID:
        {
            if (!entry.IsPersistent())
                return;
            GameObject& gameObject = static_cast<GameObject&>(object);
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                Mark(gameObject.GetComponentAtIndex(i).GetInstanceID());
            return;
        }
        case kTransformClassID:
        {
            // Links are followed both up and down, so reaching one transform keeps its whole
            // stored hierarchy: a child marks its parent, the parent marks its other children, and
            // each marks its game object.
            Transform& transform = static_cast<Transform&>(object);
            if (entry.IsPersistent() && transform.GetGameObjectPtr() != nullptr)
                Mark(transform.GetGameObjectPtr()->GetInstanceID());
            for (int i = 0; i < transform.GetChildrenCount(); ++i)
                Mark(transform.GetChild(i).GetInstanceID());
            if (transform.GetParent() != nullptr)
                Mark(transform.GetParent()->GetInstanceID());
            return;
        }
        case kMonoBehaviourClassID:
            if (m_Scan != nullptr)
            {
                // The stored references (script, game object, fields) and what the managed
                // instance and its coroutines reach.
                FollowReferences(object);
                // s_Scripting cannot be null here because m_Scan is only obtained through it; the
                // scripting must therefore not be replaced during a collection.
                s_Scripting->ScanBehaviour(m_Scan, object);
                return;
            }
            break;
        default:
            break;
        }
        FollowReferences(object);
    }

    void FollowReferences(Object& object)
    {
        InstanceIdRemapTransfer transfer(*this, false, 0x2002000u);
        object.TransferRemapPPtr(transfer);
    }

    bool m_IncludeManaged;
    dynamic_array<CollectorEntry> m_Entries{kMemTempAlloc};
    dynamic_array<int32_t> m_Roots{kMemDynamicArray};
    std::atomic<int32_t> m_RemainingRoots{0};
    EntryMap m_Map;
    dynamic_array<int32_t> m_Stack{kMemDynamicArray};
    void* m_Scan = nullptr;
    bool m_MarkingRoots = false;
};
} // namespace

// Only the pointer is kept, so the object must outlive its use here; null turns script scans and
// disable calls off.
void SetUnusedAssetsScripting(UnusedAssetsScripting* scripting)
{
    s_Scripting = scripting;
}

UnusedAssetsScripting* GetUnusedAssetsScripting()
{
    return s_Scripting;
}

int32_t CollectUnusedAssets(bool includeManagedReferences)
{
    const Clock::time_point start = Clock::now();
    // Every temporary render texture not in use goes first.
    GetTempBufferPool().CleanupUnused(0);
    // Counted after the pool clean-up, so released textures are not reported as unloaded assets.
    // The count is compared again after marking, since an object loaded meanwhile would have no
    // entry. A mismatch is only logged and deletion still goes ahead.
    const size_t countBefore = GetInstanceIDMapSize();
    Collector collector(includeManagedReferences);

    collector.FindLiveObjects();
    const Clock::time_point found = Clock::now();
    collector.CreateObjectMapping();
    const Clock::time_point mapped = Clock::now();
    collector.MarkObjects();
    const Clock::time_point marked = Clock::now();

    if (GetInstanceIDMapSize() != countBefore)
        MIREL_LOG_ERROR("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                        "crashes.");

    const int32_t deleted = collector.DeleteObjects();
    const Clock::time_point deletedAt = Clock::now();
    const size_t countNow = GetInstanceIDMapSize();
    const Clock::time_point end = Clock::now();

    // The logged number is the drop in the map's size: 1000 before and 940 now prints 60. It can
    // differ from the returned count of unmarked entries if disable calls create or destroy
    // objects.
    LogPrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
              int(countBefore) - int(countNow), int(countNow));
    LogPrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f "
              "ms)\n\n",
              Milliseconds(end - start), Milliseconds(found - start), Milliseconds(mapped - found),
              Milliseconds(marked - mapped), Milliseconds(deletedAt - marked));
    return deleted;
}

void UnloadUnusedAssetsOperation::RunOnLoadingThread()
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->CloseUnusedFiles();
}

// Deleting objects and calling scripts is left to this half, which IntegrateStep calls on the main
// thread once the loading-thread half has been performed.
void UnloadUnusedAssetsOperation::CompleteOnMainThread()
{
    CollectUnusedAssets(m_IncludeManagedReferences);
    SetProgress(1.0f);
}

// The queue takes its own reference and drops it after completion; the one from creation is not
// released here and passes to the caller. Among equal priorities the earliest queued is taken
// first, so an unload queued behind a scene load collects after that scene has completed.
UnloadUnusedAssetsOperation* QueueUnloadUnusedAssets(bool includeManagedReferences)
{
    auto* operation = new UnloadUnusedAssetsOperation(includeManagedReferences);
    GetPreloadManager().QueueOperation(*operation);
    return operation;
}
