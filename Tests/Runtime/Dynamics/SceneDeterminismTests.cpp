// A scene the content builder writes, loaded as the player loads it and stepped 600 times: a deck
// of planks on breakable hinges, a heavy load falling on it, a trigger zone under it and the ground.
// The poses, the hinges left and every physics message in order hash the same with 0 and 4
// workers and in another process.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Loading/LoadSceneOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Dynamics/AnotherProcess.h"
#include "Tests/Runtime/Dynamics/PhysicsListener.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Each run takes this many fixed steps; any difference between runs has that long to grow and show
// in the final poses.
constexpr int kSteps = 600;
// Used for building the deck and for the upper bound on hinges in the last test. The deck has one
// hinge more than planks.
constexpr int kPlanks = 12;

// Brings up the engine parts the scene load needs, once for all tests of the program. Order
// matters: the listener class is registered before the class registry is initialised, and its
// message handlers before BuildTables, so that both are included. TearDown ends the preload
// manager before the persistent manager and removes the message registry last.
class SceneEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        RegisterPhysicsListenerClass();
        InitializeClassRegistry();
        FillManagerClassIds();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RegisterPhysicsListenerHandlers();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        CleanupPersistentManager();
        RunClassCleanupCallbacks();
        MessageRegistry::Cleanup();
    }
};

// The initialiser runs before main, which is how the environment gets registered without a main of
// its own. GoogleTest owns the object and deletes it; the variable exists only to make the call.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SceneEnvironment);

std::string Vector(float x, float y, float z)
{
    char text[96];
    // Nine significant digits bring a float back exactly when parsed, so the loaded scene has the
    // very values given here. Three such numbers and the braces fit well within the buffer.
    std::snprintf(text, sizeof(text), R"({"x": %.9g, "y": %.9g, "z": %.9g})", x, y, z);
    return text;
}

// One game object with its transform and the given components: (class id, class name, fields).
struct ComponentSource
{
    // The id and the name must describe the same class: the id goes into the game object's
    // component list, the name into the component's own entry.
    int classID;
    const char* className;
    // JSON members without the surrounding braces, or empty for a component that keeps its
    // defaults.
    std::string fields;
};

// Returns several JSON objects separated by commas, without brackets. For "Ground" with two
// components they are "Ground", "Ground/T" for the transform, "Ground/0" and "Ground/1"; they
// refer to each other by these names. Names are pasted in unescaped, so they must not contain
// quotes or backslashes.
std::string GameObjectJson(const std::string& name, const std::string& position, const std::vector<ComponentSource>& components)
{
    std::string list = R"({"first": 4, "second": ")" + name + R"(/T"})";
    std::string objects;
    for (size_t i = 0; i < components.size(); ++i)
    {
        const std::string component = name + "/" + std::to_string(i);
        list += R"(, {"first": )" + std::to_string(components[i].classID) + R"(, "second": ")" + component + R"("})";
        std::string fields = R"("m_GameObject": ")" + name + "\"";
        if (!components[i].fields.empty())
            fields += ", " + components[i].fields;
        objects += R"(, {"name": ")" + component + R"(", "class": ")" + components[i].className + R"(", "fields": {)" +
                   fields + "}}";
    }
    return R"({"name": ")" + name + R"(", "class": "GameObject", "fields": {"m_Component": [)" + list +
           R"(], "m_IsActive": true}}, {"name": ")" + name + R"(/T", "class": "Transform", "fields": {"m_GameObject": ")" +
           name + R"(", "m_LocalPosition": )" + position + "}}" + objects;
}

// An empty name writes null, meaning no connected body, as at both ends of the deck. Otherwise it
// must be the full name of a Rigidbody entry. The axis is z, across the deck, so planks can sag.
std::string Hinge(const std::string& connected, float anchorX)
{
    return R"("m_ConnectedBody": )" + (connected.empty() ? std::string("null") : "\"" + connected + "\"") +
           R"(, "m_Anchor": )" + Vector(anchorX, 0.0f, 0.0f) + R"(, "m_Axis": )" + Vector(0.0f, 0.0f, 1.0f) +
           R"(, "m_BreakForce": 2500)";
}

std::string DeckSceneJson()
{
    std::string objects;
    auto add = [&objects](const std::string& object) { objects += (objects.empty() ? "" : ", ") + object; };
    add(GameObjectJson("Ground", Vector(6.0f, -2.0f, 0.0f),
                       {{65, "BoxCollider", R"("m_Size": )" + Vector(40.0f, 1.0f, 10.0f)}, {325, "PhysicsListener", ""}}));
    add(GameObjectJson("Zone", Vector(6.0f, 1.0f, 0.0f),
                       {{65, "BoxCollider", R"("m_IsTrigger": true, "m_Size": )" + Vector(8.0f, 2.0f, 3.0f)},
                        {325, "PhysicsListener", ""}}));
    for (int i = 0; i < kPlanks; ++i)
    {
        const std::string name = "Plank" + std::to_string(i);
        // "/0" is the previous plank's first component, so the Rigidbody has to stay first in the
        // list below. Planks are 1 long and 1 apart, so the anchor at -0.5 lies on the shared
        // edge.
        const std::string previous = i == 0 ? std::string() : "Plank" + std::to_string(i - 1) + "/0";
        std::vector<ComponentSource> components = {
            {54, "Rigidbody", R"("m_Mass": 10, "m_AngularDrag": 0)"},
            {65, "BoxCollider", R"("m_Size": )" + Vector(1.0f, 0.2f, 1.0f)},
            {59, "HingeJoint", Hinge(previous, -0.5f)},
        };
        // Only the last plank gets a second hinge, at its far edge x = 11.5, which makes 12 + 1 =
        // 13 in all.
        if (i == kPlanks - 1)
            components.push_back({59, "HingeJoint", Hinge("", 0.5f)});
        add(GameObjectJson(name, Vector(float(i), 5.0f, 0.0f), components));
    }
    add(GameObjectJson("Load", Vector(6.2f, 8.0f, 0.1f),
                       {{54, "Rigidbody", R"("m_Mass": 600)"}, {65, "BoxCollider", R"("m_Size": )" + Vector(0.8f, 0.8f, 0.8f)},
                        {325, "PhysicsListener", ""}}));
    return R"({"objects": [)" + objects + "]}";
}

// What one run leaves behind. `hinges` counts the joints still present at the end, and `messages`
// the physics messages delivered during the steps.
struct SceneRun
{
    uint64_t hash = 0;
    int hinges = 0;
    size_t messages = 0;
};

// Folds bytes into one 64-bit value, xor first and then multiply, so order counts as well as
// content. Floats go in as raw bytes: 0.0 and -0.0 compare equal but hash differently, which is
// what a bit-identical check needs.
class Hasher
{
public:
    void Mix(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            m_Hash = (m_Hash ^ bytes[i]) * 1099511628211ull;
    }
    void Mix(const std::string& text) { Mix(text.data(), text.size()); }
    uint64_t Get() const { return m_Hash; }

private:
    uint64_t m_Hash = 1469598103934665603ull;
};

core::string S(const std::string& text)
{
    return core::string(text.c_str());
}

// Builds the content, loads it, steps it and takes everything down again, so it can be called
// repeatedly in one process with different worker counts. It returns a value, so it uses EXPECT:
// GoogleTest's fatal ASSERT works only in functions returning void.
SceneRun RunScene(int workers)
{
    SceneRun run;
    TempFolder folder;
    const std::vector<ContentSource> sources = {
        {"gm", "globalgamemanagers",
         R"({"objects": [{"name": "BuildSettings", "class": "BuildSettings", "pathID": 11,
             "fields": {"scenes": ["Assets/Scenes/Deck.scene"]}}]})"},
        {"l0", "level0", DeckSceneJson()},
        {"s0", "sharedassets0.assets", R"({"objects": [{"name": "Preload", "class": "PreloadData", "pathID": 1}]})"},
    };
    BuiltContent built;
    std::string error;
    EXPECT_TRUE(BuildContent(sources, built, error)) << error;
    EXPECT_TRUE(WriteBuiltContent(built, folder.PathOf(""), error)) << error;
    PersistentManager& persistent = GetPersistentManager();
    // The loader asks for the files by plain name; this points each name at the file written into
    // this run's folder.
    for (const BuiltSerializedFile& file : built.serializedFiles)
        persistent.SetPathRemap(S(file.dataName), S(folder.PathOf(file.dataName)));

    // The job system has to exist before anything steps. An empty scene is then replaced, so the
    // second run in a process does not start from state the first one left in it, and the new
    // manager is installed before it is initialised.
    CreateJobSystemWithWorkerCount(uint32_t(workers), "Mirel Job System", "Worker Thread");
    RecreateSceneIfEmpty();
    auto* manager = static_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerPhysicsManager, manager);
    manager->InitializeAfterLoad(0);

    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    SceneRecord* scene = scenes->LoadSceneBlocking(S("Assets/Scenes/Deck.scene"), S("level0"), S("sharedassets0.assets"),
                                                   GUIDBytes{}, 0, kSceneLoadFirstScene);
    EXPECT_NE(scene, nullptr);
    // A failed load skips the simulation but still goes through the teardown below, so a later run
    // finds no leftovers.
    if (scene != nullptr)
    {
        // The delivery list is shared by all runs. Clearing it here also drops whatever arrived
        // during loading.
        PhysicsDeliveries().clear();
        for (int step = 0; step < kSteps; ++step)
            manager->FixedUpdate();
        Hasher hasher;
        // The scene is built without parents, so walking the roots reaches every game object. The
        // walk order goes into the hash too.
        for (Transform* root = scene->GetFirstRoot(); root != nullptr; root = root->GetRootListNode().next->owner)
        {
            GameObject& gameObject = root->GetGameObject();
            Vector3f position;
            Quaternionf rotation;
            root->GetPositionAndRotation(position, rotation);
            hasher.Mix(gameObject.GetName());
            hasher.Mix(&position, sizeof(position));
            hasher.Mix(&rotation, sizeof(rotation));
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                run.hinges += gameObject.GetComponentClassIDAtIndex(i) == Mirel::HingeJoint::kClassID ? 1 : 0;
        }
        for (const PhysicsDelivery& delivery : PhysicsDeliveries())
        {
            hasher.Mix(delivery.receiver->GetName());
            hasher.Mix(delivery.message);
            // A delivery may come without another object, or with one that has no game object, and
            // then contributes no name.
            if (delivery.other != nullptr && delivery.other->GetGameObjectPtr() != nullptr)
                hasher.Mix(delivery.other->GetGameObject().GetName());
            hasher.Mix(&delivery.breakForce, sizeof(delivery.breakForce));
        }
        hasher.Mix(&run.hinges, sizeof(run.hinges));
        run.hash = hasher.Get();
        run.messages = PhysicsDeliveries().size();
        // Only after hashing: the deliveries hold pointers to these objects. The list is stale
        // from here on and is cleared before the next run reads it.
        scene->DestroyRootObjects();
        scene->DestroySceneManagers();
        scenes->RemoveScene(*scene);
    }
    // The loading thread stops before the objects and the job system go away.
    GetPreloadManager().StopLoadingThread();
    // The shared assets the load brought in stay loaded, as assets do; they go here.
    if (Object* preload = FindObjectInInstanceIDMap(persistent.InstanceIDForPathObject(S("sharedassets0.assets"), 1)))
        DestroySingleObject(preload);
    SetGlobalManager(kManagerPhysicsManager, nullptr);
    DestroySingleObject(manager);
    DestroyJobSystem();
    for (const BuiltSerializedFile& file : built.serializedFiles)
        persistent.SetPathRemap(S(file.dataName), S(""));
    return run;
}

// Run by the test below in a second process: prints the hash of a run without workers.
TEST(SceneDeterminism, PrintsTheSceneHashWhenAsked)
{
    // In a normal run this test skips itself; the variable is set only for the second process.
    if (std::getenv("MIREL_PRINT_SCENE_HASH") == nullptr)
        GTEST_SKIP() << "only in the second process";
    const SceneRun run = RunScene(0);
    std::printf("scene hash %016" PRIx64 "\n", run.hash);
}

TEST(SceneDeterminism, TheDeckSceneEndsBitIdenticalWithAnyWorkerCountAndInAnotherProcess)
{
    ASSERT_NE(GetPhysics(), nullptr);
    const SceneRun alone = RunScene(0);
    const SceneRun workers = RunScene(4);
    EXPECT_EQ(alone.hash, workers.hash);
    // The load breaks the deck, not all of it, and the zone and the ground hear about it.
    EXPECT_GT(alone.hinges, 0);
    // 13 hinges at the start: fewer means that at least one broke, and the check above means that
    // some held. Without this the hashes could agree on a scene in which nothing happened.
    EXPECT_LT(alone.hinges, kPlanks + 1);
    EXPECT_GT(alone.messages, 0u);

    // 16 hex digits and the terminator. Zero padding keeps the length fixed, so both processes
    // print the same text for the same hash.
    char expected[17];
    std::snprintf(expected, sizeof(expected), "%016" PRIx64, alone.hash);
    // The variable, the test's full name and the prefix must match the printing test above letter
    // for letter, or there is no hash to compare.
    EXPECT_EQ(PrintedByAnotherProcess("MIREL_PRINT_SCENE_HASH", "SceneDeterminism.PrintsTheSceneHashWhenAsked", "scene hash "),
              expected);
}
} // namespace
