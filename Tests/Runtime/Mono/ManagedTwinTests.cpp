/*
 * Checks the link between native objects and their managed twins: how a twin is made, found again,
 * bound by hand and cut off when the native side is destroyed. ObjectToScriptingObject is the
 * usual way in, and it returns the cached twin once there is one. Further tests cover the lookups
 * that map script classes to engine class IDs, find methods in a hierarchy and fill the per-class
 * table of cached managed objects. The script runtime has to be up before the fixture creates its
 * first object.
 */
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/CachedManagedObject.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/Runtime/Mono/BridgeTestScripts.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <thread>
#include <vector>

namespace
{
class ManagedTwins : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // The runtime comes first, since the objects of the base fixture may need their script
        // classes.
        BridgeTests::EnsureBridgeTestRuntime();
        GameObjectTest::SetUp();
    }
};
} // namespace

TEST_F(ManagedTwins, AnObjectGetsOneTwinOfItsOwnClass)
{
    GameObject& node = MakeNode("node", nullptr);
    Transform& transform = node.GetTransform();
    // The first request makes the twin. The later ones, by pointer or by instance ID, must return
    // this same object.
    ManagedObject* twin = ObjectToScriptingObject(&transform);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(twin), BridgeTests::Transform::StaticClass());
    EXPECT_EQ(ScriptingObjectGetNativePointer(twin), &transform);
    EXPECT_EQ(ScriptingObjectGetInstanceId(twin), transform.GetInstanceID());
    EXPECT_EQ(transform.GetCachedScriptingObject(), twin);
    EXPECT_EQ(ObjectToScriptingObject(&transform), twin);
    EXPECT_EQ(InstanceIDToScriptingObject(transform.GetInstanceID()), twin);

    EXPECT_EQ(ObjectToScriptingObject(nullptr), nullptr);
    EXPECT_EQ(InstanceIDToScriptingObject(0), nullptr);
    // An ID that belongs to no object gives null, just as ID 0 does.
    EXPECT_EQ(InstanceIDToScriptingObject(-999999), nullptr);
}

TEST_F(ManagedTwins, AClassWithoutScriptClassGetsATwinOfItsNearestBase)
{
    struct Case
    {
        ClassID classID;
        RuntimeClass* expected;
    };
    GameObject& node = MakeNode("node", nullptr);
    // Neither class has a script class of its own in the test assembly, so the search climbs to
    // Component.
    const Case cases[] = {
        {kMeshFilterId, BridgeTests::Component::StaticClass()},
        {kRigidbodyId, BridgeTests::Component::StaticClass()},
    };
    for (const Case& c : cases)
    {
        RecordingComponent& component = AddRecording(node, c.classID);
        EXPECT_EQ(ScriptingObjectGetClass(ObjectToScriptingObject(&component)), c.expected) << c.classID;
    }
    // The nearest base that has a script class wins: a rect transform gets Transform, not the more
    // distant Component.
    TestRectTransform& rect = MakeRectTransform();
    EXPECT_EQ(ScriptingObjectGetClass(ObjectToScriptingObject(&rect)), BridgeTests::Transform::StaticClass());
    EXPECT_EQ(CreateScriptingObjectForClassID(0), nullptr);
}

TEST_F(ManagedTwins, AScriptComponentWithoutTwinGetsNoneAndNoneIsMade)
{
    GameObject& node = MakeNode("node", nullptr);
    RecordingComponent& script = AddRecording(node, kScriptId);
    // Asking must not create a twin as a side effect, so the cached object and the handle are
    // checked to be still empty.
    EXPECT_EQ(ObjectToScriptingObject(&script), nullptr);
    EXPECT_EQ(script.GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(script.GetScriptingObjectHandle(), 0u);

    // Once its script is instantiated and bound, that twin is the one returned.
    ManagedObject* instance = ScriptingObjectNew(BridgeTests::Mover::StaticClass());
    EXPECT_EQ(BindManagedTwin(instance, &script), instance);
    EXPECT_EQ(ObjectToScriptingObject(&script), instance);
}

TEST_F(ManagedTwins, BindingAnObjectThatHasATwinKeepsTheFirst)
{
    GameObject& node = MakeNode("node", nullptr);
    ManagedObject* first = ObjectToScriptingObject(&node);
    ManagedObject* second = ScriptingObjectNew(BridgeTests::GameObject::StaticClass());
    // The return value is the twin that counts, so a caller has to go on with it and not with the
    // object it passed in. The rejected one stays unbound, with a null native pointer and ID 0.
    EXPECT_EQ(BindManagedTwin(second, &node), first);
    EXPECT_EQ(ScriptingObjectGetNativePointer(second), nullptr);
    EXPECT_EQ(ScriptingObjectGetInstanceId(second), 0);
}

TEST_F(ManagedTwins, ADestroyedObjectLeavesItsTwinComparingEqualToNull)
{
    Transform& transform = MakeTransform();
    // Read before the destruction, because the transform can't be asked afterwards.
    const InstanceID id = transform.GetInstanceID();
    auto* twin = static_cast<BridgeTests::Transform*>(ObjectToScriptingObject(&transform));
    ASSERT_NE(transform.GetScriptingObjectHandle(), 0u);
    EXPECT_EQ(Mirel::ScriptRuntime::RuntimeApiGCHandleGetTarget(uint32_t(transform.GetScriptingObjectHandle())), twin);
    DestroySingleObject(&transform);
    // The object is already destroyed, so its ID is taken out of the fixture's list.
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), id), m_Objects.end());
    // The native pointer is cleared but the instance ID stays. The managed reference therefore
    // compares equal to null although the managed object itself still exists.
    EXPECT_EQ(ScriptingObjectGetNativePointer(twin), nullptr);
    EXPECT_EQ(ScriptingObjectGetInstanceId(twin), id);
    EXPECT_TRUE(BridgeTests::Ref<BridgeTests::Transform>(twin) == nullptr);
}

TEST_F(ManagedTwins, ThreadsRacingForATwinAllGetTheSameOne)
{
    // The nodes are made up front on this thread, so the threads compete over the twins and not
    // over creating objects.
    std::vector<GameObject*> nodes;
    for (int i = 0; i < 16; ++i)
        nodes.push_back(&MakeGameObject("node"));
    constexpr int kThreads = 4;
    // One row per thread. Each thread appends to its own row, so no lock is needed, and the outer
    // vector has its full size before the first thread starts.
    std::vector<std::vector<ManagedObject*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop changes it while the threads are running.
        threads.emplace_back([&, t] {
            // A thread has to be attached to the runtime before it handles managed objects, and it
            // detaches before it ends.
            ScriptingThread* thread = ScriptingThreadAttach(ScriptingGetDomain());
            for (GameObject* node : nodes)
                seen[size_t(t)].push_back(ObjectToScriptingObject(node));
            ScriptingThreadDetach(thread);
        });
    }
    // The rows may be read only after every thread has finished.
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        // Comparing with the cached twin also proves that the threads agree with each other: 4
        // threads times 16 nodes gives 64 comparisons.
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(seen[size_t(t)][i], nodes[i]->GetCachedScriptingObject());
    }
}

TEST_F(ManagedTwins, EngineClassIdsFollowTheClassNameAndScriptness)
{
    LogCapture capture; // the common classes' build reports what the test assembly lacks
    struct Case
    {
        RuntimeClass* klass;
        ClassID expected;
    };
    // Script classes give 114, also when they derive from another script as FastMover does from
    // Mover. Engine classes give their own ID, and classes that are neither give -1.
    const Case cases[] = {
        {BridgeTests::Mover::StaticClass(), 114},
        {BridgeTests::FastMover::StaticClass(), 114},
        {BridgeTests::ScriptableObject::StaticClass(), 114},
        {BridgeTests::ScriptCamera::StaticClass(), 114},
        {BridgeTests::Camera::StaticClass(), 20},
        {BridgeTests::Transform::StaticClass(), 4},
        {BridgeTests::StackTraceUtility::StaticClass(), -1},
        {System::String::StaticClass(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindEngineClassIdByClassName(c.klass), c.expected) << c.klass->name;
}

TEST_F(ManagedTwins, MethodLookupsInTheHierarchy)
{
    RuntimeClass* fast = BridgeTests::FastMover::StaticClass();
    RuntimeClass* mover = BridgeTests::Mover::StaticClass();
    EXPECT_EQ(FindMethodInClassHierarchy(nullptr, "Score", 0), nullptr);
    // Mover declares Score, so the search that starts at FastMover has to climb one level. Limited
    // to the class itself, the next lookup finds nothing.
    EXPECT_EQ(ScriptingMethodGetClass(FindMethodInClassHierarchy(fast, "Score", kFindMethodInstanceOnly)), mover);
    EXPECT_EQ(FindMethodInClassHierarchy(fast, "Score", kFindMethodThisClassOnly), nullptr);
    // The search runs from FastMover up to the given base but leaves that base out. Below
    // MonoBehaviour it meets Mover's Score; with Mover as the limit only FastMover is searched,
    // and the result is null.
    EXPECT_EQ(ScriptingMethodGetClass(FindMethodOverrideBelow("Score", fast, BridgeTests::MonoBehaviour::StaticClass())),
              mover);
    EXPECT_EQ(FindMethodOverrideBelow("Score", fast, mover), nullptr);
    EXPECT_EQ(GetFirstNonGenericClass(fast, nullptr), fast);
}

TEST_F(ManagedTwins, CachedManagedObjectsByClassSlot)
{
    GameObject& node = MakeNode("cached", nullptr);
    Transform& transform = node.GetTransform();
    const int32_t slot = GetScriptingClassSlotIndex(transform);
    ManagedObject* table[64] = {};
    // The table is indexed directly by the slot below, so the slot has to fit.
    ASSERT_LT(size_t(slot), std::size(table));

    // A record without a table counts as found with a null object, which differs from the refusal
    // at the end, where found is false.
    ManagedObjectCacheRecord none;
    const CachedManagedObject nothing = FindOrCreateCachedManagedObject(&transform, none, true);
    EXPECT_TRUE(nothing.found);
    EXPECT_EQ(nothing.object, nullptr);
    EXPECT_EQ(nothing.klass, nullptr);

    // Made on a miss and answered at once; kept only when asked to.
    ManagedObjectCacheRecord fromZero{table, std::size(table), true};
    const CachedManagedObject unkept = FindOrCreateCachedManagedObject(&transform, fromZero, false);
    EXPECT_TRUE(unkept.found);
    ASSERT_NE(unkept.object, nullptr);
    EXPECT_EQ(unkept.klass, BridgeTests::Transform::StaticClass());
    EXPECT_EQ(ScriptingObjectGetClass(unkept.object), unkept.klass);
    EXPECT_EQ(table[slot], nullptr);
    // The earlier object was not stored, so this call misses again and makes a new one. This time
    // it is written to the table, and the next call returns it.
    const CachedManagedObject kept = FindOrCreateCachedManagedObject(&transform, fromZero, true);
    EXPECT_NE(kept.object, unkept.object);
    EXPECT_EQ(table[slot], kept.object);
    EXPECT_EQ(FindOrCreateCachedManagedObject(&transform, fromZero, true).object, kept.object);

    // A table from slot 16 has no entry for a class below it, and a short table none past its end:
    // both are refused and nothing is written.
    ManagedObject* other[64] = {};
    // The second record holds as many entries as the slot number, so its last index is one too
    // low: for slot 7 it would cover 0 to 6.
    const ManagedObjectCacheRecord refusing[] = {{other, std::size(other), false}, {other, size_t(slot), true}};
    for (ManagedObjectCacheRecord record : refusing)
    {
        const CachedManagedObject refused = FindOrCreateCachedManagedObject(&transform, record, true);
        EXPECT_FALSE(refused.found);
        EXPECT_EQ(refused.object, nullptr);
    }
    // The whole table is checked, so a write to a wrong slot would show as well.
    for (ManagedObject* entry : other)
        EXPECT_EQ(entry, nullptr);
}
