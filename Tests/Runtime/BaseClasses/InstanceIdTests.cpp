/*
 * Checks how objects get instance ids, how the global id map finds them, what a lookup does when
 * the map has no entry, and the order in which deletion undoes it all. TrackedWidget writes its
 * clean-up and destruction to a shared event list, and FakeStore installs itself as the persistent
 * store and records each request. The map and the run-time id counter are shared by the whole
 * process, so tests compare run-time ids relative to each other and destroy what they create. Some
 * tests require an empty map or no installed store at their start, which depends on the others
 * cleaning up.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Runtime/BaseClasses/TestClasses.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace
{
// What happened to tracked objects, in order.
std::vector<std::string> s_Events;

// A widget that records its clean-up and destruction, and what its id was at each point.
class TrackedWidget : public TestWidget
{
public:
    explicit TrackedWidget(MemoryLabel label) : TestWidget(label) {}
    // Shows whether the id was already cleared when destruction began: 0 after a full deletion,
    // the old id if only the memory was released.
    ~TrackedWidget() override { s_Events.push_back("destroyed id " + std::to_string(GetInstanceID())); }
    // Compares the map's answer with this object, so "no" covers both an id that is absent and one
    // that belongs to a different object.
    void CleanupBeforeDestroy() override
    {
        s_Events.push_back("cleanup id " + std::to_string(GetInstanceID()) + " mapped " +
                           (FindObjectInInstanceIDMap(GetInstanceID()) == this ? "yes" : "no"));
    }
};

// The label is passed twice, once for the allocation and once for the constructor. The object has
// no class bits and no map entry yet, so each test decides which of those steps to run.
TrackedWidget* NewTracked(MemoryLabel label = kMemBaseObject)
{
    return MIREL_NEW(TrackedWidget, label, label);
}

// An id of 0 asks for a new run-time id, any other value is used as given.
Object* ProduceWidget(InstanceID instanceID = 0, ObjectCreationMode mode = kCreateObjectDefault)
{
    return ProduceObject(TestWidget::kClassID, instanceID, kMemBaseObject, mode);
}

// A persistent manager that records what it is asked and answers from small tables.
class FakeStore : public IPersistentObjectStore
{
public:
    FakeStore() { SetPersistentObjectStore(this); }
    // Detaches on destruction, so later tests again see no persistent store.
    ~FakeStore() override { SetPersistentObjectStore(nullptr); }

    Object* LoadObject(InstanceID instanceID) override
    {
        // The id is recorded but does not affect the answer. Each kind of request has its own
        // prefix, which lets a test tell which fallback was taken.
        calls.push_back("load " + std::to_string(instanceID));
        return loadResult;
    }
    Object* FindObjectBeingCreated(InstanceID instanceID) override
    {
        calls.push_back("creating " + std::to_string(instanceID));
        return creatingResult;
    }
    Object* FindObjectFromLoadingThread(InstanceID instanceID) override
    {
        calls.push_back("loading thread " + std::to_string(instanceID));
        return loadingThreadResult;
    }
    ClassID GetStoredObjectClassID(InstanceID instanceID) override
    {
        calls.push_back("stored class " + std::to_string(instanceID));
        return storedClassID;
    }
    void ForgetInstanceID(InstanceID instanceID, bool recordDestroyed) override
    {
        // The suffix separates a real destruction from an unload, which use the same call with a
        // different flag.
        calls.push_back("forget " + std::to_string(instanceID) + (recordDestroyed ? " destroyed" : " unloaded"));
    }

    std::vector<std::string> calls;
    Object* loadResult = nullptr;
    Object* creatingResult = nullptr;
    Object* loadingThreadResult = nullptr;
    // With the defaults the fake finds nothing: all three lookups return null and the class is -1.
    ClassID storedClassID = -1;
};

TEST(InstanceIds, RunTimeIdsStepByTwoAndTheCounterAlsoNumbersOtherThings)
{
    Object* first = ProduceWidget();
    // Takes a number without making an object. If the first widget got -12, this is -14 and the
    // next two widgets get -16 and -18.
    const InstanceID taken = TakeNextRuntimeInstanceId();
    Object* second = ProduceWidget();
    Object* third = ProduceWidget();
    ASSERT_NE(first, nullptr);
    EXPECT_LE(first->GetInstanceID(), -12);
    EXPECT_EQ(first->GetInstanceID() % 2, 0);
    EXPECT_EQ(taken, first->GetInstanceID() - 2);
    EXPECT_EQ(second->GetInstanceID(), taken - 2);
    EXPECT_EQ(third->GetInstanceID(), second->GetInstanceID() - 2);
    // The ids are distinct and each leads back to its own object, which is then destroyed to leave
    // the map as it was.
    for (Object* object : {first, second, third})
    {
        EXPECT_EQ(object->GetClassID(), TestWidget::kClassID);
        EXPECT_EQ(FindObjectInInstanceIDMap(object->GetInstanceID()), object);
        DestroySingleObject(object);
    }
}

TEST(InstanceIds, AfterStartUpRunTimeIdsContinueAtMinus10002OrBelow)
{
    // Other tests of this process (the managers' loading) may have lowered the counter already;
    // either way, lowering leaves the next id at -10,002 or, once below, just the next one.
    const InstanceID previous = TakeNextRuntimeInstanceId();
    LowerRuntimeInstanceIdCounter();
    const InstanceID next = TakeNextRuntimeInstanceId();
    // With previous at -50 the next id jumps to -10002. With previous at -10002 it is simply
    // -10004. At exactly -10000 both rules would give -10002.
    EXPECT_EQ(next, previous > -10000 ? -10002 : previous - 2);
    // Already below: ids simply continue.
    LowerRuntimeInstanceIdCounter();
    Object* object = ProduceWidget();
    // The second lowering changed nothing, so the widget gets the very next even id.
    EXPECT_EQ(object->GetInstanceID(), next - 2);
    DestroySingleObject(object);
}

TEST(InstanceIdMap, HashMixesTheIdAsUnsigned)
{
    // The expected values fix the hash bit for bit. Negative ids and both ends of the range are
    // included because signed and unsigned arithmetic can differ there: -12 is hashed as
    // 4294967284.
    struct Case { InstanceID id; uint32_t hash; };
    const Case cases[] = {
        {0, 0x6b4ed927u},       {1, 0xb48681b6u},           {-12, 0x8a5e3b9bu},       {12000, 0x2c0c2dd3u},
        {-10002, 0xcbd28c1fu}, {2147483647, 0xeb5744b1u}, {INT32_MIN, 0x7e7b3c12u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashInstanceID(c.id), c.hash) << c.id;
}

TEST(InstanceIdMap, IsCreatedWithItsInitialBuckets)
{
    // Recreated here because earlier deletions let the library shrink the live map.
    ASSERT_EQ(GetInstanceIDMapSize(), 0u);
    // The map must be empty at this point, since recreating it would lose the entries of any live
    // objects.
    DestroyInstanceIDMap();
    CreateInstanceIDMap();
    EXPECT_EQ(GetInstanceIDMapBucketCount(), kInstanceIDMapInitialBuckets);
    EXPECT_EQ(GetInstanceIDMapSize(), 0u);
}

TEST(InstanceIdMap, CreationModesDecideWhenAnObjectIsRegistered)
{
    Object* byDefault = ProduceWidget(12000, kCreateObjectDefault);
    Object* fromLoadingThread = ProduceWidget(12002, kCreateObjectFromLoadingThread);
    // The mutex-held mode leaves locking to the caller, so the lock is taken around both of these
    // creations, one with a given id and one with a new id.
    LockObjectMutex();
    Object* mutexHeld = ProduceWidget(12004, kCreateObjectMutexHeld);
    Object* newMutexHeld = ProduceWidget(0, kCreateObjectMutexHeld);
    UnlockObjectMutex();
    // A new id is always registered, even for an object made on the loading thread.
    Object* newFromLoadingThread = ProduceWidget(0, kCreateObjectFromLoadingThread);

    EXPECT_EQ(FindObjectInInstanceIDMap(12000), byDefault);
    // Made with a given id in loading-thread mode, this object exists but cannot be found until it
    // is registered below.
    EXPECT_EQ(FindObjectInInstanceIDMap(12002), nullptr);
    EXPECT_EQ(FindObjectInInstanceIDMap(12004), mutexHeld);
    EXPECT_EQ(FindObjectInInstanceIDMap(newMutexHeld->GetInstanceID()), newMutexHeld);
    EXPECT_EQ(FindObjectInInstanceIDMap(newFromLoadingThread->GetInstanceID()), newFromLoadingThread);

    // The persistent manager integrates the loading thread's object on the main thread.
    EXPECT_TRUE(Object::RegisterInstanceIdLocked(*fromLoadingThread));
    EXPECT_EQ(DereferenceInstanceID(12002), fromLoadingThread);

    // Registering the same object again is harmless.
    EXPECT_TRUE(Object::RegisterInstanceIdLocked(*byDefault));

    for (Object* object : {byDefault, fromLoadingThread, mutexHeld, newMutexHeld, newFromLoadingThread})
        DestroySingleObject(object);
    // Each of the five objects took its entry along when it was deleted, including the one
    // registered late.
    EXPECT_EQ(GetInstanceIDMapSize(), 0u);
}

TEST(InstanceIdMap, SetClassBitsAndRegisterWritesTheClassFirst)
{
    TrackedWidget* object = NewTracked();
    object->SetInstanceID(12010);
    // Setting an id writes neither the class nor the map entry. Both come from the call below,
    // made with the object mutex held.
    EXPECT_EQ(object->GetClassID(), 0);
    LockObjectMutex();
    EXPECT_TRUE(Object::SetClassBitsAndRegister(*object));
    UnlockObjectMutex();
    EXPECT_EQ(object->GetClassID(), TestWidget::kClassID);
    EXPECT_EQ(FindObjectInInstanceIDMap(12010), object);
    s_Events.clear();
    DestroySingleObject(object);
}

TEST(InstanceIdMap, AnIdAlreadyRegisteredToAnotherObjectIsRefusedAndReported)
{
    Object* earlier = ProduceWidget(12020);
    // This object is given an id that is already in use without being registered, so the conflict
    // first shows in the call below.
    TrackedWidget* later = NewTracked();
    later->SetInstanceID(12020);
    {
        LogCapture capture;
        // The call returns false and prints exactly one message. The earlier object keeps the id.
        EXPECT_FALSE(Object::SetClassBitsAndRegister(*later));
        const std::vector<LogCapture::Print> prints = capture.Prints();
        ASSERT_EQ(prints.size(), 1u);
        EXPECT_NE(prints[0].text.find("Instance id 12020 is already registered to another object"), std::string::npos)
            << prints[0].text;
    }
    EXPECT_EQ(FindObjectInInstanceIDMap(12020), earlier);

    // Deleting the refused object leaves the earlier one's entry alone.
    s_Events.clear();
    DestroySingleObject(later);
    // "mapped no" here means that the id leads to the earlier object. If deletion removed entries
    // by id alone, it would take that object's entry and the next check would fail.
    EXPECT_EQ(s_Events, (std::vector<std::string>{"cleanup id 12020 mapped no", "destroyed id 0"}));
    EXPECT_EQ(DereferenceInstanceID(12020), earlier);
    DestroySingleObject(earlier);
    EXPECT_EQ(DereferenceInstanceID(12020), nullptr);
}

TEST(ObjectLifetime, DeletionRunsItsStepsInOrderAndFreesWithTheObjectsLabel)
{
    // Runs once per memory label, because deletion has to free each object with the label it was
    // allocated with.
    for (MemoryLabel label : {kMemBaseObject, kMemDefault})
    {
        TrackedWidget* object = NewTracked(label);
        Object::AssignNewInstanceId(*object);
        const InstanceID id = object->GetInstanceID();
        int twin = 0;
        // Gives deletion a non-null cached scripting object to deal with. It points at a local
        // int, which the object does not own.
        object->SetCachedScriptingObject(&twin);
        s_Events.clear();
        DestroySingleObject(object);
        // Out of the map before the clean-up; id 0 from then on.
        EXPECT_EQ(s_Events, (std::vector<std::string>{"cleanup id " + std::to_string(id) + " mapped no",
                                                      "destroyed id 0"}));
        EXPECT_EQ(DereferenceInstanceID(id), nullptr);
    }
    // Null is accepted by all three ways of deleting. The internal one is called with the object
    // mutex held, as the caller is the one to lock it.
    DestroySingleObject(nullptr);
    LockObjectMutex();
    DeleteObjectInternal(nullptr);
    UnlockObjectMutex();
    DeleteObjectMemory(nullptr);
}

TEST(ObjectLifetime, DeleteObjectMemoryOnlyDestroysAndFrees)
{
    TrackedWidget* object = NewTracked();
    object->SetInstanceID(12030);
    s_Events.clear();
    // No clean-up event appears and the id is still 12030 in the destructor, unlike a full
    // deletion, which runs the clean-up and clears the id first. The object was never registered,
    // so no map entry is left behind.
    DeleteObjectMemory(object);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"destroyed id 12030"}));
}

TEST(ObjectLifetime, PersistentObjectsTellThePersistentManager)
{
    FakeStore store;
    Object* persistent = ProduceWidget(12040);
    // The persistent flag decides whether the store is told. The run-time widget below lacks it,
    // and its deletion makes no call.
    persistent->SetIsPersistent(true);
    Object* runtime = ProduceWidget();
    const InstanceID runtimeId = runtime->GetInstanceID();
    DestroySingleObject(persistent);
    DestroySingleObject(runtime);
    EXPECT_EQ(store.calls, (std::vector<std::string>{"forget 12040 destroyed"}));

    // After the destroy a file id is asked of the persistent manager; a run-time id is not.
    store.calls.clear();
    EXPECT_EQ(DereferenceInstanceID(12040), nullptr);
    EXPECT_EQ(DereferenceInstanceID(runtimeId), nullptr);
    // The id's sign decides here: 12040 is positive and goes to the store, while the negative
    // run-time id is answered with null directly.
    EXPECT_EQ(store.calls, (std::vector<std::string>{"load 12040"}));

    // Unloading forgets the mapping without recording a destruction, and deletes what is loaded.
    store.calls.clear();
    ASSERT_NE(ProduceWidget(12042), nullptr);
    // One id is loaded and the other is not, yet both are forgotten. There is no "load" line, so
    // unloading does not first load an object in order to delete it.
    UnloadObjectById(12042);
    UnloadObjectById(12044);
    EXPECT_EQ(FindObjectInInstanceIDMap(12042), nullptr);
    EXPECT_EQ(store.calls, (std::vector<std::string>{"forget 12042 unloaded", "forget 12044 unloaded"}));
}

TEST(InstanceIdLookups, EachLookupFallsBackTheWayItShould)
{
    FakeStore store;
    // A separate object that is not in the map. A result equal to it must have come from the
    // store, and one equal to live must have come from the map.
    TestWidget stored(kMemDefault);
    store.loadResult = &stored;
    store.creatingResult = &stored;
    store.loadingThreadResult = &stored;
    Object* live = ProduceWidget(12050);

    // Clears the record before the lookup, so the returned pair holds the result and only the
    // calls which that lookup made.
    auto run = [&store](auto lookup) {
        store.calls.clear();
        Object* result = lookup();
        return std::make_pair(result, store.calls);
    };
    const auto check = [](const char* what, std::pair<Object*, std::vector<std::string>> got, Object* expected,
                          std::vector<std::string> calls) {
        EXPECT_EQ(got.first, expected) << what;
        EXPECT_EQ(got.second, calls) << what;
    };
    check("dereference 0", run([] { return DereferenceInstanceID(0); }), nullptr, {});
    check("dereference live", run([] { return DereferenceInstanceID(12050); }), live, {});
    check("dereference file id", run([] { return DereferenceInstanceID(12052); }), &stored, {"load 12052"});
    check("dereference missing run-time id", run([] { return DereferenceInstanceID(-30); }), nullptr, {});
    // The value -1 is negative, so it too ends in null without a question to the store.
    check("dereference reserved key", run([] { return DereferenceInstanceID(-1); }), nullptr, {});
    check("load 0", run([] { return LoadObjectByInstanceId(0); }), nullptr, {});
    check("load negative", run([] { return LoadObjectByInstanceId(-12); }), nullptr, {});
    check("to object, plain", run([] { return InstanceIDToObject(12052, 0); }), &stored, {"load 12052"});
    check("to object, locked hit", run([] { return InstanceIDToObject(12050, kInstanceIDToObjectThreadSafe); }), live,
          {});
    // A miss in the thread-safe mode asks for an object being created, where the plain mode asks
    // for a load.
    check("to object, locked miss", run([] { return InstanceIDToObject(12052, kInstanceIDToObjectThreadSafe); }),
          &stored, {"creating 12052"});
    check("reference, main thread", run([] { return ResolveLoadedReference(12050, false); }), live, {});
    // The id 12050 is in the map, but the loading thread's variant asks the store anyway and
    // returns its answer instead of the live object.
    check("reference, loading thread", run([] { return ResolveLoadedReference(12050, true); }), &stored,
          {"loading thread 12050"});
    // Only the live widget was allocated and registered. The other one is a local and ends with
    // the scope.
    DestroySingleObject(live);
}

TEST(InstanceIdLookups, AvailabilityAsksForAStoredConcreteClass)
{
    FakeStore store;
    Object* live = ProduceWidget(12060);
    EXPECT_TRUE(IsObjectAvailable(12060));
    // An object in memory is enough for a yes, without asking the store.
    EXPECT_TRUE(store.calls.empty());
    struct Case { ClassID stored; bool available; };
    // A stored class does not make an object available by itself: 130 and 7 are refused, and so is
    // -1, which the fake gives when nothing is stored.
    const Case cases[] = {{TestWidget::kClassID, true}, {130, false}, {7, false}, {-1, false}, {4, true}};
    for (const Case& c : cases)
    {
        store.storedClassID = c.stored;
        EXPECT_EQ(IsObjectAvailable(12062), c.available) << c.stored;
    }
    DestroySingleObject(live);
    store.storedClassID = -1;
    // The same id that was available while its object lived now depends on the store, which has
    // nothing.
    EXPECT_FALSE(IsObjectAvailable(12060));
}

TEST(InstanceIdLookups, WithoutAPersistentManagerNothingLoads)
{
    // Every FakeStore must have detached itself by now. Positive ids, which would otherwise be
    // passed to the store, then resolve to null instead of failing.
    EXPECT_EQ(GetPersistentObjectStore(), nullptr);
    EXPECT_EQ(DereferenceInstanceID(12070), nullptr);
    EXPECT_EQ(InstanceIDToObject(12070, kInstanceIDToObjectThreadSafe), nullptr);
    EXPECT_EQ(ResolveLoadedReference(12070, true), nullptr);
    EXPECT_FALSE(IsObjectAvailable(12070));
}

TEST(InstanceIdLookups, FindObjectsOfTypeListsByAscendingIdWhenAsked)
{
    std::vector<Object*> made = {ProduceWidget(12080), ProduceWidget(), ProduceWidget(12082), ProduceWidget()};
    // Keeps only this test's widgets, so the comparison does not depend on other objects that
    // might be in the map.
    const auto mine = [&made](Object* object) { return std::find(made.begin(), made.end(), object) != made.end(); };

    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(TestWidget::kClassID, objects, true);
    std::vector<Object*> found;
    for (Object* object : objects)
    {
        if (mine(object))
            found.push_back(object);
    }
    // Negative ids first, the newer (lower) one before the older; then the file ids.
    EXPECT_EQ(found, (std::vector<Object*>{made[3], made[1], made[0], made[2]}));

    dynamic_array<InstanceID> ids;
    // A value already in the array shows that results are appended. It stays first, and only the
    // part after it is sorted, so the array holds at least 1 + 4 entries.
    ids.push_back(7);
    Object::FindAllObjectIDsOfType(0, ids, true);
    ASSERT_GE(ids.size(), 5u);
    EXPECT_EQ(ids[0], 7);
    EXPECT_TRUE(std::is_sorted(ids.begin() + 1, ids.end()));
    for (Object* object : made)
        EXPECT_NE(std::find(ids.begin(), ids.end(), object->GetInstanceID()), ids.end());

    dynamic_array<Object*> none;
    // A class without instances and the class count used as a class id both leave the array empty.
    Object::FindObjectsOfType(130, none, false);
    Object::FindObjectsOfType(kClassIdCount, none, false);
    EXPECT_TRUE(none.empty());
    for (Object* object : made)
        DestroySingleObject(object);
}

TEST(InstanceIdLookups, FilterLoadedInstanceIdsZeroesThoseInMemory)
{
    Object* live = ProduceWidget(12090);
    // The live id appears twice, to show that each occurrence is zeroed. The unloaded 12092 and
    // the special values 0, -1 and -2 come back unchanged.
    InstanceID ids[] = {12090, 12092, 0, -1, -2, live->GetInstanceID()};
    FilterLoadedInstanceIds(ids, std::size(ids));
    EXPECT_EQ(std::vector<InstanceID>(std::begin(ids), std::end(ids)),
              (std::vector<InstanceID>{0, 12092, 0, -1, -2, 0}));
    DestroySingleObject(live);
}

TEST(InstanceIdMap, LookupsSurviveMassErasureAndTheShrinkThatFollows)
{
    std::vector<Object*> made;
    // Even steps get new run-time ids and odd steps get file ids from 20001 to 21999, so the map
    // holds both kinds.
    for (int i = 0; i < 2000; ++i)
        made.push_back(ProduceWidget(i % 2 == 0 ? 0 : 20000 + i));
    std::vector<InstanceID> erased;
    std::vector<Object*> kept;
    for (size_t i = 0; i < made.size(); ++i)
    {
        // One in twenty is kept, 100 of 2000. These indexes are all even, so every survivor has a
        // run-time id and all the file ids are erased.
        if (i % 20 == 0)
        {
            kept.push_back(made[i]);
            continue;
        }
        // The id has to be read before the object is destroyed.
        erased.push_back(made[i]->GetInstanceID());
        DestroySingleObject(made[i]);
    }
    // An insertion after the 1900 erasures checks that the map still accepts and finds new
    // entries, not just old ones.
    Object* added = ProduceWidget();
    kept.push_back(added);
    for (Object* object : kept)
        EXPECT_EQ(FindObjectInInstanceIDMap(object->GetInstanceID()), object);
    for (InstanceID id : erased)
        EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr) << id;
    for (Object* object : kept)
        DestroySingleObject(object);
    EXPECT_EQ(GetInstanceIDMapSize(), 0u);
}

TEST(InstanceIdMap, ThreadsAssigningIdsGetDistinctRegisteredIds)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<Object*> objects;
    // All objects are made up front on this thread, so the threads below compete only for ids and
    // map entries.
    for (int i = 0; i < kThreads * kPerThread; ++i)
        objects.push_back(NewTracked());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value because the loop changes it. Each thread works on
        // its own slice, for example objects 400 to 599 for thread 2, and the vector itself does
        // not change meanwhile.
        threads.emplace_back([&objects, t] {
            for (int i = 0; i < kPerThread; ++i)
                Object::AssignNewInstanceId(*objects[size_t(t * kPerThread + i)]);
        });
    }
    // All threads must be finished before the ids are read.
    for (std::thread& thread : threads)
        thread.join();
    std::vector<InstanceID> ids;
    for (Object* object : objects)
    {
        ids.push_back(object->GetInstanceID());
        EXPECT_EQ(FindObjectInInstanceIDMap(object->GetInstanceID()), object);
    }
    std::sort(ids.begin(), ids.end());
    // After sorting, equal ids would be neighbours, so finding no equal pair proves that all 800
    // are distinct.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    s_Events.clear();
    for (Object* object : objects)
        DestroySingleObject(object);
}

TEST(ObjectLifetime, ImmediateDestructionGuardIsSavedAndRestored)
{
    EXPECT_FALSE(IsImmediateDestructionDisabled());
    // The caller saves the old value and puts that back instead of writing false, so nested uses
    // would not end an outer guard early.
    const bool previous = IsImmediateDestructionDisabled();
    SetImmediateDestructionDisabled(true);
    EXPECT_TRUE(IsImmediateDestructionDisabled());
    SetImmediateDestructionDisabled(previous);
    EXPECT_FALSE(IsImmediateDestructionDisabled());
}
}
