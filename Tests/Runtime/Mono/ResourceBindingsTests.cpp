/*
 * Drives the script-facing calls for resources, asynchronous operations and scenes against engine
 * objects that the tests build by hand. The fixture puts an empty resource manager into its global
 * slot, and Store fills it by reading a byte buffer in the stored form, so lookups work on data
 * that went through the real read path. The other tests bring their own parts: a material system
 * that counts rounds, an operation that counts deletions, and a scene manager made halfway
 * through.
 */
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Graphics/ProceduralMaterialSystem.h"
#include "Runtime/Loading/AsyncOperation.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/Runtime/Mono/ScriptComponentTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
using internal_call_testing::Call;
using internal_call_testing::Exception;
using internal_call_testing::Raised;
using internal_call_testing::String;
using internal_call_testing::TypeOf;
using internal_call_testing::Text;

// The stored form of a resource manager whose entries point at live objects by instance id.
dynamic_array<uint8_t> ResourceManagerBytes(const std::vector<std::pair<std::string, InstanceID>>& entries)
{
    dynamic_array<uint8_t> bytes;
    // Appends the first bytes of the value as it lies in memory, which are the low ones on a
    // little-endian machine: put(2, 4) adds 2, 0, 0, 0.
    const auto put = [&bytes](int64_t value, size_t size) {
        uint8_t raw[8];
        std::memcpy(raw, &value, sizeof(raw));
        for (size_t i = 0; i < size; ++i)
            bytes.push_back(raw[i]);
    };
    put(int64_t(entries.size()), 4);
    for (const auto& [key, target] : entries)
    {
        put(int64_t(key.size()), 4);
        for (char c : key)
            bytes.push_back(uint8_t(c));
        // Pads to a multiple of four counted from the start of the buffer. For a first key of 11
        // characters such as prefabs/box, 4 + 4 + 11 makes 19, so one zero is added.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        put(target, 4);
        put(0, 8);
    }
    put(0, 4); // no dependencies
    return bytes;
}

// Counts the waits and finishes its generations after two rounds of main-thread work.
class PendingGenerations : public ProceduralMaterialSystem
{
public:
    int rounds = 0;
    int pending = 0;

protected:
    bool HasPendingGenerations() override { return pending > 0; }
    void RunMainThreadWork() override
    {
        // Rounds count even with nothing pending, so a round too many would show up in the total.
        // Each one finishes a single generation.
        ++rounds;
        if (pending > 0)
            --pending;
    }
};

// An operation whose state the test sets; counts its deletion.
class TestOperation : public PreloadManagerOperation
{
public:
    explicit TestOperation(int* deleted) : m_Deleted(deleted) {}
    ~TestOperation() override { ++*m_Deleted; }
    void RunOnLoadingThread() override {}

private:
    // Not owned: the counter must outlive the operation, whose destructor writes to it.
    int* m_Deleted;
};

class ResourceBindings : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_Resources = static_cast<ResourceManager*>(
            ProduceObject(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerResourceManager, m_Resources);
    }
    void TearDown() override
    {
        // The slot is cleared before the object dies, so the table never holds a dangling pointer.
        // The base environment goes last because SetUp built it first.
        SetGlobalManager(kManagerResourceManager, nullptr);
        DestroySingleObject(m_Resources);
        ScriptComponentTest::TearDown();
    }

    void Store(const std::vector<std::pair<std::string, InstanceID>>& entries)
    {
        const dynamic_array<uint8_t> data = ResourceManagerBytes(entries);
        MemoryCacheReader source(data);
        BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(source, 0, data.size());
        m_Resources->TransferRead(read);
        // A failed ASSERT leaves only this method, and the calling test runs on.
        ASSERT_FALSE(read.IsCorrupted());
    }

    ResourceManager* m_Resources = nullptr;
};

using Load = ManagedObject*(ManagedString*, ManagedObject*);
} // namespace

TEST_F(ResourceBindings, LoadsByNormalisedPathAndManagedType)
{
    auto* load = Call<Load>("MirelEngine.Resources::Load");
    GameObject& prefab = MakeGameObject("Box");
    MonoBehaviour* receiver = AddScript<Receiver>(prefab);
    GameObject& other = MakeGameObject("Other");
    // One path may name several objects; the first that matches the type wins.
    Store({{"prefabs/box", other.GetInstanceID()}, {"prefabs/box", prefab.GetInstanceID()}});

    struct Case
    {
        const char* path;
        RuntimeClass* type;
        ManagedObject* result;
    };
    // Case and backslashes are normalised, but the whole path must match: a prefix or a trailing
    // slash finds nothing. A component type is looked up on the game objects stored under the
    // path, in stored order. Transform therefore comes from Other, Receiver from Box because Other
    // has no such script, MonoBehaviour matches the derived Receiver, and Waiter is on neither.
    const Case cases[] = {
        {"Prefabs\\Box", ScriptComponentTests::GameObject::StaticClass(), ObjectToScriptingObject(&other)},
        {"prefabs/box", ScriptComponentTests::Transform::StaticClass(), ObjectToScriptingObject(&other.GetTransform())},
        {"PREFABS/BOX", Receiver::StaticClass(), receiver->GetInstance()},
        {"prefabs/box", ScriptComponentTests::MonoBehaviour::StaticClass(), receiver->GetInstance()},
        {"prefabs/box", Waiter::StaticClass(), nullptr},
        {"prefabs", ScriptComponentTests::GameObject::StaticClass(), nullptr},
        {"prefabs/box/", ScriptComponentTests::GameObject::StaticClass(), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(load(String(c.path), TypeOf(c.type)), c.result);
    }
    // A null type raises, whereas a null path simply finds nothing.
    EXPECT_EQ(Raised([&] { load(String("prefabs/box"), nullptr); }), Exception("NullReferenceException", "(null)"));
    EXPECT_EQ(load(nullptr, TypeOf(ScriptComponentTests::GameObject::StaticClass())), nullptr);

    // A destroyed entry is passed over.
    DestroyObjectHighLevel(&other);
    EXPECT_EQ(load(String("prefabs/box"), TypeOf(ScriptComponentTests::GameObject::StaticClass())),
              ObjectToScriptingObject(&prefab));
}

TEST_F(ResourceBindings, LoadWaitsForPendingProceduralMaterials)
{
    auto* load = Call<Load>("MirelEngine.Resources::Load");
    PendingGenerations system;
    system.pending = 2;
    SetProceduralMaterialSystem(&system);
    // Nothing was stored, so the result is null, yet the load still runs both rounds: the wait
    // doesn't depend on the path being known.
    EXPECT_EQ(load(String("missing"), TypeOf(ScriptComponentTests::GameObject::StaticClass())), nullptr);
    // The system lives on this test's stack, so it must be unregistered before the test returns.
    SetProceduralMaterialSystem(nullptr);
    EXPECT_EQ(system.pending, 0);
    EXPECT_EQ(system.rounds, 2);
}

TEST_F(ResourceBindings, AsyncOperationHolderAndItsRelease)
{
    auto* isDone = Call<int32_t(ManagedObject*)>("MirelEngine.AsyncOperation::get_isDone");
    auto* progress = Call<float(ManagedObject*)>("MirelEngine.AsyncOperation::get_progress");
    auto* getPriority = Call<int32_t(ManagedObject*)>("MirelEngine.AsyncOperation::get_priority");
    auto* setPriority = Call<void(ManagedObject*, int32_t)>("MirelEngine.AsyncOperation::set_priority");
    auto* getActivation = Call<int32_t(ManagedObject*)>("MirelEngine.AsyncOperation::get_allowSceneActivation");
    auto* setActivation = Call<void(ManagedObject*, int32_t)>("MirelEngine.AsyncOperation::set_allowSceneActivation");
    auto* destroy = Call<void(ManagedObject*)>("MirelEngine.AsyncOperation::InternalDestroy");

    int deleted = 0;
    auto* operation = new TestOperation(&deleted);
    // The operation starts with one reference, which the managed object takes over. This second
    // one keeps it alive past the release, so its count can still be read.
    operation->Retain(); // the preload manager's reference, say
    ManagedObject* managed = ScriptingObjectNew(GetCommonScriptingClasses().asyncOperation);
    SetPointerHolderField(managed, static_cast<AsyncOperation*>(operation));

    EXPECT_EQ(isDone(managed), 0);
    operation->SetProgress(0.5f);
    EXPECT_EQ(progress(managed), 0.5f);
    setPriority(managed, 4);
    EXPECT_EQ(getPriority(managed), 4);
    TakeLog();
    // The negative value is not merely refused: it is logged and 0 replaces the 4.
    setPriority(managed, -3);
    EXPECT_TRUE(Contains(TakeLog(), "Priority can't be set to negative value"));
    EXPECT_EQ(getPriority(managed), 0);
    EXPECT_EQ(getActivation(managed), 1);
    setActivation(managed, 0);
    // Setting the state is enough: the test never raised progress past 0.5 and activation is off,
    // yet isDone reads 1.
    operation->SetState(PreloadManagerOperation::kComplete);
    EXPECT_EQ(isDone(managed), 1);

    // The release gives back the managed object's reference and clears the field.
    destroy(managed);
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_EQ(GetPointerHolderField(managed), nullptr);
    // A second release finds the field empty and does nothing, so the count isn't lowered twice.
    destroy(managed);
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_EQ(Raised([&] { isDone(managed); }), Exception("NullReferenceException", "GetRef"));
    EXPECT_EQ(Raised([&] { setPriority(managed, 1); }), Exception("NullReferenceException", "GetRef"));
    EXPECT_EQ(Raised([&] { progress(nullptr); }), Exception("NullReferenceException", "GetRef"));
    // The last reference goes here, and a total of one shows the operation is deleted exactly
    // once.
    operation->Release();
    EXPECT_EQ(deleted, 1);
}

TEST_F(ResourceBindings, ScenesByHandleAndUnknownSceneLoads)
{
    auto* activeScene = Call<void(int32_t*)>("MirelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene");
    auto* sceneName = Call<ManagedString*(int32_t)>("MirelEngine.SceneManagement.Scene::GetNameInternal");
    auto* loadAsync = Call<ManagedObject*(ManagedString*, int32_t, int32_t, int32_t)>(
        "MirelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal");

    // Starting from -1 shows that the call does write 0 before the scene manager is created.
    int32_t handle = -1;
    activeScene(&handle);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(loadAsync(String("level0"), -1, 0, 0), nullptr);

    CreateRuntimeSceneManager();
    SceneRecord* scene = GetRuntimeSceneManager()->CreateEmptyScene();
    ASSERT_NE(scene, nullptr);
    scene->SetName("Garage");
    EXPECT_EQ(Text(sceneName(scene->GetHandle())), "Garage");
    // An unknown handle gives a null string and raises nothing.
    EXPECT_EQ(sceneName(scene->GetHandle() + 2), nullptr);
    // No build settings: neither a name nor an index resolves, and no operation is made.
    TakeLog();
    EXPECT_EQ(loadAsync(String("NotInTheBuild"), -1, 1, 0), nullptr);
    EXPECT_EQ(loadAsync(nullptr, 3, 0, 0), nullptr);
    // Failed loads must not leave a scene record behind: only Garage remains.
    EXPECT_EQ(GetRuntimeSceneManager()->GetScenes().size(), 1u);
    DestroyRuntimeSceneManager();
}
