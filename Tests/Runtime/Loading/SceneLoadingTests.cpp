/*
 * Builds two small player scenes and, in the last test, two scene bundles, then loads them through
 * the scene manager and checks the resulting scenes, root objects and log text. The fixture's
 * tests share one built folder and one build settings object, while the scenes a test leaves
 * behind are destroyed after it. An asynchronous load is begun, driven by integrating preload
 * manager frames, checked, and finally released by the test that began it. The loading thread
 * works alongside those frames, so the loops sleep briefly between them and give up after a fixed
 * number.
 */
#include "Runtime/SceneManager/RuntimeSceneManager.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/AssetBundleFileSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Loading/LoadSceneOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/UnloadResourceFile.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Reads the text through c_str(), so anything after an embedded zero character would be dropped.
core::string S(const std::string& text)
{
    return core::string(text.c_str());
}

// A scene of named root game objects, each with its transform.
std::string SceneJson(const std::vector<std::string>& names)
{
    // Two names give four objects: for "Ground" and "Vehicle" they are Ground, Ground/T, Vehicle
    // and Vehicle/T. The game object refers to its transform by the "/T" name and the transform
    // refers back. Names are pasted in unescaped, so a quote or backslash in one would break the
    // JSON.
    std::string objects;
    for (const std::string& name : names)
    {
        // Separates one name's pair from the next; the comma inside a pair is already part of the
        // game object's text below. With no names the result is an empty object list.
        if (!objects.empty())
            objects += ",";
        objects += R"({"name": ")" + name + R"(", "class": "GameObject", "fields": {"m_Component": [{"first": 4, "second": ")" +
                   name + R"(/T"}], "m_IsActive": true}},)";
        objects += R"({"name": ")" + name + R"(/T", "class": "Transform", "fields": {"m_GameObject": ")" + name + R"("}})";
    }
    return R"({"objects": [)" + objects + "]}";
}

// The player's data for two scenes built into a fresh folder and mapped into the persistent
// manager under their data names, with the build settings that list the scenes in place.
class SceneLoading : public testing::Test
{
protected:
    // Runs once before the fixture's first test. The steps depend on one another: the files must
    // be written before they are mapped, and mapped before the build settings can be read from
    // them.
    static void SetUpTestSuite()
    {
        s_Folder = new TempFolder();
        // The position in the build settings' scene list is the build index, and the file names
        // follow it: Menu is 0 with level0 and sharedassets0.assets, Track is 1 with level1 and
        // sharedassets1.assets. Path IDs 11 and 1 are used again in the suite teardown to find
        // these objects, so they must change together.
        const std::vector<ContentSource> sources = {
            {"gm", "globalgamemanagers",
             R"({"objects": [{"name": "BuildSettings", "class": "BuildSettings", "pathID": 11,
                 "fields": {"scenes": ["Assets/Scenes/Menu.scene", "Assets/Scenes/Track.scene"]}}]})"},
            {"l0", "level0", SceneJson({"Ground", "Vehicle"})},
            {"l1", "level1", SceneJson({"Bridge"})},
            {"s0", "sharedassets0.assets", R"({"objects": [{"name": "Preload", "class": "PreloadData", "pathID": 1}]})"},
            {"s1", "sharedassets1.assets", R"({"objects": []})"},
        };
        BuiltContent built;
        std::string error;
        ASSERT_TRUE(BuildContent(sources, built, error)) << error;
        ASSERT_TRUE(WriteBuiltContent(built, s_Folder->PathOf(""), error)) << error;
        PersistentManager& manager = GetPersistentManager();
        // Maps the bare data name to the file in the temporary folder, which lets the rest of the
        // code ask for "level0" or "globalgamemanagers" without knowing where the folder is.
        for (const BuiltSerializedFile& file : built.serializedFiles)
            manager.SetPathRemap(S(file.dataName), S(s_Folder->PathOf(file.dataName)));
        Object* build = DereferenceInstanceID(manager.InstanceIDForPathObject(S("globalgamemanagers"), 11));
        ASSERT_NE(build, nullptr);
        SetGlobalManager(kManagerBuildSettings, build);
    }
    // The order matters: the loading thread stops before the objects and files it could be using
    // go away, and the folder is deleted last.
    static void TearDownTestSuite()
    {
        GetPreloadManager().StopLoadingThread();
        // The assets and settings the loads brought in stay loaded, as assets do; they go here.
        PersistentManager& manager = GetPersistentManager();
        // Cleared before the build settings object is destroyed below, so the manager table is not
        // left pointing at a destroyed object.
        SetGlobalManager(kManagerBuildSettings, nullptr);
        for (const auto& [file, pathID] : {std::pair<const char*, int64_t>{"globalgamemanagers", 11},
                                           std::pair<const char*, int64_t>{"sharedassets0.assets", 1}})
        {
            // Looks the object up instead of dereferencing its ID, so one that no test brought in
            // is skipped and not loaded just to be destroyed. The preload data, for instance,
            // belongs to scene 0 and may not be there when a single test is run.
            if (Object* object = FindObjectInInstanceIDMap(manager.InstanceIDForPathObject(S(file), pathID)))
                DestroySingleObject(object);
        }
        delete s_Folder;
    }

    void SetUp() override
    {
        m_Scenes = GetRuntimeSceneManager();
        ASSERT_NE(m_Scenes, nullptr);
        ASSERT_EQ(GetSceneRootLists(), m_Scenes);
    }
    void TearDown() override
    {
        // Pending loads have to finish first, or they could still be filling the scenes destroyed
        // below. This matters when a failed assertion ends a test with a load under way.
        GetPreloadManager().WaitForAllOperations();
        // Iterates over a copy, because RemoveScene changes the manager's own list during the
        // loop.
        for (SceneRecord* scene : std::vector<SceneRecord*>(m_Scenes->GetScenes().begin(), m_Scenes->GetScenes().end()))
        {
            scene->DestroyRootObjects();
            scene->DestroySceneManagers();
            m_Scenes->RemoveScene(*scene);
        }
    }

    // Loads the build scene by index.
    LoadSceneOperation* Begin(int32_t index, int32_t mode, SceneRecord** scene, bool mustComplete = false)
    {
        SceneLoadPaths paths;
        EXPECT_TRUE(ResolveSceneLoadPaths(S(""), index, paths));
        return m_Scenes->BeginSceneLoad(paths.scenePath, paths.levelPath, paths.sharedAssetsPath, GUIDBytes{},
                                        paths.buildIndex, mode, mustComplete, scene);
    }
    // Stops after 5000 frames, at least five seconds given the sleeps, so a stuck load cannot hang
    // the run. Giving up is not reported here; a caller that needs to know checks IsDone()
    // afterwards.
    static void RunFramesUntilDone(const AsyncOperation& operation)
    {
        for (int i = 0; i < 5000 && !operation.IsDone(); ++i)
        {
            GetPreloadManager().IntegrateFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static std::vector<std::string> RootNames(const SceneRecord& scene)
    {
        std::vector<std::string> names;
        // The list ends at a node whose owner is null, not at a null node, which is why next is
        // followed without a check. A scene with no roots gives an empty result.
        for (Transform* root = scene.GetFirstRoot(); root != nullptr;)
        {
            names.push_back(root->GetGameObject().GetName());
            const Transform::RootListNode* next = root->GetRootListNode().next;
            root = next->owner;
        }
        // Sorted so that comparisons don't depend on the order in which the roots joined the
        // scene.
        std::sort(names.begin(), names.end());
        return names;
    }

    static TempFolder* s_Folder;
    RuntimeSceneManager* m_Scenes = nullptr;
};
TempFolder* SceneLoading::s_Folder = nullptr;

TEST(SceneRecordNames, NameIsTheLastComponentWithoutItsExtension)
{
    // The edge cases are a dot in a folder name, which must not count as an extension, a name with
    // no extension, an empty path, and two dots, where only the last part goes: "a/b.c.d" gives
    // "b.c".
    const std::pair<const char*, const char*> cases[] = {
        {"Levels/Main.scene", "Main"}, {"Levels/set.2/Level", "Level"}, {"level0", "level0"}, {"", ""}, {"a/b.c.d", "b.c"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(SceneNameFromPath(S(path)), name) << path;
}

TEST_F(SceneLoading, ScenesResolveByNameAndByIndex)
{
    SceneLoadPaths paths;
    // An index of -1 means the name decides. A bare name, the end of a path and a different letter
    // case must all find the same scene.
    for (const char* name : {"Menu", "Scenes/Menu", "menu"})
    {
        ASSERT_TRUE(ResolveSceneLoadPaths(S(name), -1, paths)) << name;
        EXPECT_EQ(paths.buildIndex, 0);
        EXPECT_EQ(paths.scenePath, "Assets/Scenes/Menu.scene");
        EXPECT_EQ(paths.levelPath, "level0");
        EXPECT_EQ(paths.sharedAssetsPath, "sharedassets0.assets");
    }
    ASSERT_TRUE(ResolveSceneLoadPaths(S(""), 1, paths));
    EXPECT_EQ(paths.levelPath, "level1");
    EXPECT_EQ(paths.sharedAssetsPath, "sharedassets1.assets");

    // Index 2 is one past the last scene and -2 is below the "by name" value; both fail without
    // logging. The empty log has to be checked before the unknown name is tried, since that lookup
    // does write a message.
    LogCapture capture;
    EXPECT_FALSE(ResolveSceneLoadPaths(S(""), 2, paths));
    EXPECT_FALSE(ResolveSceneLoadPaths(S(""), -2, paths));
    EXPECT_EQ(capture.Text(), "");
    EXPECT_FALSE(ResolveSceneLoadPaths(S("Nowhere"), -1, paths));
    EXPECT_NE(capture.Text().find("Scene 'Nowhere' (-1) couldn't be loaded because it has not been added to the build "
                                  "settings or the AssetBundle has not been loaded.\nTo add a scene to the build "
                                  "settings use the menu File->Build Settings..."),
              std::string::npos)
        << capture.Text();
}

TEST_F(SceneLoading, TheFirstSceneLoadsBlockingAndBecomesActive)
{
    SceneLoadPaths paths;
    ASSERT_TRUE(ResolveSceneLoadPaths(S(""), 0, paths));
    SceneRecord* scene = m_Scenes->LoadSceneBlocking(paths.scenePath, paths.levelPath, paths.sharedAssetsPath,
                                                     GUIDBytes{}, paths.buildIndex, kSceneLoadFirstScene);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetLoadState(), kSceneLoaded);
    EXPECT_EQ(m_Scenes->GetActiveScene(), scene);
    EXPECT_EQ(scene->GetName(), "Menu");
    EXPECT_EQ(RootNames(*scene), (std::vector<std::string>{"Ground", "Vehicle"}));
    Transform* root = scene->GetFirstRoot();
    EXPECT_TRUE(root->GetGameObject().IsActiveInHierarchy());
    // Going from the transform to its game object and back must end at the same transform, which
    // shows that the two references written in the scene's JSON were both resolved.
    EXPECT_EQ(&root->GetGameObject().GetTransform(), root);
}

TEST_F(SceneLoading, SingleLoadsReplaceTheScenesButKeepMarkedObjectsAndAdditiveLoadsJoinThem)
{
    SceneRecord* menu = nullptr;
    // Begun with mustComplete set and finished by waiting for all operations, without the test
    // integrating any frames itself.
    LoadSceneOperation* first = Begin(0, kSceneLoadFirstScene, &menu, true);
    GetPreloadManager().WaitForAllOperations();
    first->Release();
    ASSERT_EQ(m_Scenes->GetActiveScene(), menu);
    GameObject* vehicle = nullptr;
    for (Transform* root = menu->GetFirstRoot(); root != nullptr; root = root->GetRootListNode().next->owner)
    {
        if (std::string(root->GetGameObject().GetName()) == "Vehicle")
            vehicle = root->GetGameObjectPtr();
    }
    ASSERT_NE(vehicle, nullptr);
    // The ID is kept because it can be looked up after the next load whether or not the object
    // survived; the pointer could not be used if it hadn't.
    const InstanceID vehicleID = vehicle->GetInstanceID();
    EXPECT_TRUE(m_Scenes->DontDestroyOnLoad(*vehicle));

    SceneRecord* track = nullptr;
    LoadSceneOperation* single;
    {
        // The capture covers just the single load, which has to report the time spent unloading.
        LogCapture capture;
        single = Begin(1, kSceneLoadSingle, &track);
        RunFramesUntilDone(*single);
        EXPECT_NE(capture.Text().find("UnloadTime: "), std::string::npos) << capture.Text();
    }
    ASSERT_TRUE(single->IsDone());
    single->Release();
    // The menu scene is gone with its objects; the kept vehicle lives on outside every scene.
    ASSERT_EQ(m_Scenes->GetScenes().size(), 1u);
    EXPECT_EQ(m_Scenes->GetActiveScene(), track);
    EXPECT_EQ(RootNames(*track), std::vector<std::string>{"Bridge"});
    EXPECT_NE(FindObjectInInstanceIDMap(vehicleID), nullptr);

    SceneRecord* again = nullptr;
    LoadSceneOperation* additive = Begin(0, kSceneLoadAdditive, &again);
    RunFramesUntilDone(*additive);
    additive->Release();
    EXPECT_EQ(m_Scenes->GetScenes().size(), 2u);
    EXPECT_EQ(m_Scenes->GetActiveScene(), track);
    // The reloaded scene has a Vehicle of its own. The kept one still exists beside it but is not
    // among this scene's roots.
    EXPECT_EQ(RootNames(*again), (std::vector<std::string>{"Ground", "Vehicle"}));
    // The kept vehicle belongs to no scene, so the per-test teardown, which goes through the
    // scenes, would not destroy it.
    DestroyObjectHighLevel(FindObjectInInstanceIDMap(vehicleID));
}

TEST_F(SceneLoading, ProgressHoldsAtNinetyPercentWhileActivationIsOff)
{
    SceneRecord* scene = nullptr;
    LoadSceneOperation* operation = Begin(1, kSceneLoadAdditive, &scene);
    // Switched off before any frame is integrated here, so that the load cannot run through to
    // activation first.
    operation->SetAllowSceneActivation(false);
    for (int i = 0; i < 300 && operation->GetState() != PreloadManagerOperation::kPerformed; ++i)
    {
        GetPreloadManager().IntegrateFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The extra frames show that the operation stays held once performed, and doesn't merely pass
    // through 0.9 on its way to completion.
    for (int i = 0; i < 5; ++i)
        GetPreloadManager().IntegrateFrame();
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(scene->GetLoadState(), kSceneLoading);
    operation->SetAllowSceneActivation(true);
    RunFramesUntilDone(*operation);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(scene->GetLoadState(), kSceneLoaded);
    operation->Release();
}

TEST_F(SceneLoading, TearingDownTheLastSceneIsRefusedAndTheActiveOnePassesOn)
{
    // The refusal depends on this being the only scene, so the test relies on earlier ones having
    // removed theirs. A scene created empty has build index -1, as the message shows.
    SceneRecord* first = m_Scenes->CreateAndActivateEmptyScene();
    LogCapture capture;
    EXPECT_FALSE(m_Scenes->TearDownScene(*first));
    EXPECT_NE(capture.Text().find("Unloading the last scene (build index: -1), is not supported."), std::string::npos)
        << capture.Text();
    // With a second scene present, the same call on the first one is accepted.
    SceneRecord* second = m_Scenes->CreateEmptyScene();
    EXPECT_TRUE(m_Scenes->TearDownScene(*first));
    EXPECT_EQ(m_Scenes->GetActiveScene(), second);
    // Tearing down empties the scene but leaves its record valid, so the state can still be read;
    // RemoveScene is the separate step that takes it off the list.
    EXPECT_EQ(first->GetLoadState(), kSceneNotLoaded);
    EXPECT_TRUE(m_Scenes->RemoveScene(*first));
    EXPECT_EQ(m_Scenes->FindSceneByHandle(second->GetHandle()), second);
    EXPECT_LT(second->GetHandle(), 0);
}

TEST_F(SceneLoading, OnlyRootsAreKeptAcrossLoads)
{
    SceneRecord* scene = m_Scenes->CreateAndActivateEmptyScene();
    GameObject& parent = CreateGameObject("Parent", "Transform", nullptr);
    GameObject& child = CreateGameObject("Child", "Transform", nullptr);
    child.GetTransform().SetParent(&parent.GetTransform(), kWorldPositionStays);
    // Two objects were created in the active scene, but parenting took the child out of its roots,
    // so one is left.
    EXPECT_EQ(scene->CountRoots(), 1u);
    LogCapture capture;
    EXPECT_FALSE(m_Scenes->DontDestroyOnLoad(child));
    EXPECT_NE(capture.Text().find("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."),
              std::string::npos);
    // A component of a root keeps the root, and leaves its scene's roots; twice gives two entries.
    const size_t keptBefore = m_Scenes->GetKeptObjects().size();
    EXPECT_TRUE(m_Scenes->DontDestroyOnLoad(parent.GetTransform()));
    EXPECT_TRUE(m_Scenes->DontDestroyOnLoad(parent));
    EXPECT_EQ(scene->CountRoots(), 0u);
    EXPECT_EQ(m_Scenes->GetKeptObjects().size(), keptBefore + 2);
    std::set<InstanceID> kept;
    m_Scenes->CollectKeptObjects(kept);
    EXPECT_EQ(kept.count(parent.GetInstanceID()), 1u);
    DestroyObjectHighLevel(&parent);
    // The set still holds the parent's ID from the first call and is passed in again uncleared.
    // Finding it empty shows that the call replaces the set's contents, and the check after it
    // that entries of destroyed objects leave the kept list.
    m_Scenes->CollectKeptObjects(kept);
    EXPECT_TRUE(kept.empty());
    EXPECT_TRUE(m_Scenes->GetKeptObjects().empty());
}
} // namespace

namespace
{
// Many loads, additive and single, queued while frames keep integrating: the loading thread and
// the main thread share the persistent manager's locks and the object registry throughout.
TEST_F(SceneLoading, ManyLoadsWhileFramesRunFinishInOrder)
{
    std::vector<LoadSceneOperation*> operations;
    for (int round = 0; round < 12; ++round)
    {
        // The record isn't kept, because a later single load may remove that scene.
        SceneRecord* scene = nullptr;
        // Rounds 0, 3, 6 and 9 are single loads, and the scene index alternates. After round 9
        // loads scene 1, rounds 10 and 11 add scenes 0 and 1, so scene 1 ends up loaded twice,
        // under separate records.
        operations.push_back(Begin(round % 2, round % 3 == 0 ? kSceneLoadSingle : kSceneLoadAdditive, &scene));
        // Three frames without a sleep leave little time for a load to finish, so new ones tend to
        // be queued behind others still in progress.
        for (int frame = 0; frame < 3; ++frame)
            GetPreloadManager().IntegrateFrame();
    }
    for (LoadSceneOperation* operation : operations)
        RunFramesUntilDone(*operation);
    for (LoadSceneOperation* operation : operations)
    {
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
    EXPECT_FALSE(GetPreloadManager().HasPendingOperations());
    // The last single load (round 9) left its own scene and the two additive ones after it.
    EXPECT_EQ(m_Scenes->GetScenes().size(), 3u);
    for (SceneRecord* scene : m_Scenes->GetScenes())
        EXPECT_EQ(scene->GetLoadState(), kSceneLoaded);
}
} // namespace

// Two scene bundles that both offer Level1, built, mounted and registered in order: the second is
// told off, and a single-mode load of the scene by name reads it from the first bundle's archive,
// then collects the assets nothing uses any more.
TEST_F(SceneLoading, ASceneOfferedByTwoBundlesLoadsFromTheFirst)
{
    // Remembers whether the file system was created here, so that the end of the test destroys
    // only its own and leaves one that already existed.
    const bool madeFileSystem = GetFileSystemPtr() == nullptr;
    if (madeFileSystem)
        CreateFileSystem();
    TempFolder folder;
    const std::vector<ContentSource> sources = {
        {"a", "first-shared",
         R"({"bundle": {"name": "first", "scenes": true, "assets": {"Assets/Level1.mirel": "first-level1"}},
             "objects": []})"},
        {"a1", "first-level1", SceneJson({"FromFirst"})},
        {"aa", "first.bundle", R"({"archive": {"files": ["first-shared", "first-level1"]}})"},
        {"b", "second-shared",
         R"({"bundle": {"name": "second", "scenes": true,
                        "assets": {"Assets/Other.mirel": "second-other", "Assets/Level1.mirel": "second-level1"}},
             "objects": []})"},
        {"b1", "second-other", SceneJson({"Other"})},
        {"b2", "second-level1", SceneJson({"FromSecond"})},
        {"ba", "second.bundle", R"({"archive": {"files": ["second-shared", "second-other", "second-level1"]}})"},
    };
    BuiltContent built;
    std::string error;
    ASSERT_TRUE(BuildContent(sources, built, error)) << error;
    ASSERT_TRUE(WriteBuiltContent(built, folder.PathOf(""), error)) << error;

    std::vector<AssetBundle*> bundles;
    // Captures from before registration to the end of the test, because both the duplicate-level
    // message and the later collection message are looked for in it.
    LogCapture capture;
    // The mount name uses the first scene the bundle lists. The second bundle lists Other before
    // Level1, so it is mounted as BuildPlayer-Other and the two archives don't clash.
    for (const auto& [archive, scene] : {std::pair<const char*, const char*>{"first.bundle", "Level1"},
                                         std::pair<const char*, const char*>{"second.bundle", "Other"}})
    {
        ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
        ASSERT_EQ(reader->Initialize(folder.PathOf(archive).c_str(), 0), 0);
        const std::string mount = std::string("BuildPlayer-") + scene;
        ASSERT_FALSE(reader->GetNodes().empty());
        EXPECT_EQ(std::string(reader->GetNodes()[0].path.c_str()), mount + ".sharedAssets");
        // With the prefix, the first node's full path is
        // "archive:/BuildPlayer-Level1/BuildPlayer-Level1.sharedAssets". It must be set and the
        // storage added before the bundle object is read through that path below.
        reader->SetNodePrefix((mount + "/").c_str());
        ASSERT_TRUE(GetAssetBundleFileSystem().AddStorage(reader));
        auto* bundle = dynamic_cast<AssetBundle*>(DereferenceInstanceID(GetPersistentManager().InstanceIDForPathObject(
            S("archive:/" + mount + "/" + mount + ".sharedAssets"), 1)));
        ASSERT_NE(bundle, nullptr) << archive;
        EXPECT_TRUE(bundle->m_IsStreamedSceneAssetBundle);
        bundle->m_ArchiveStorage = reader;
        GetAssetBundleManager().RegisterBundle(*bundle);
        bundles.push_back(bundle);
    }
    EXPECT_NE(capture.Text().find("Level 'Level1' is already registered with another AssetBundle"), std::string::npos)
        << capture.Text();

    SceneLoadPaths paths;
    ASSERT_TRUE(ResolveSceneLoadPaths(S("Level1"), -1, paths));
    // The path lies in the first bundle's mount, so the earlier registration won. The root name
    // checked after the load confirms it by content, as the second bundle's Level1 holds
    // "FromSecond".
    EXPECT_EQ(paths.scenePath, "archive:/BuildPlayer-Level1/BuildPlayer-Level1");
    SceneRecord* scene = nullptr;
    LoadSceneOperation* load = m_Scenes->BeginSceneLoad(paths.scenePath, paths.levelPath, paths.sharedAssetsPath,
                                                        GUIDBytes{}, paths.buildIndex, kSceneLoadSingle, false, &scene);
    RunFramesUntilDone(*load);
    ASSERT_TRUE(load->IsDone());
    load->Release();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(RootNames(*scene), std::vector<std::string>{"FromFirst"});
    // The collection queued behind the load completes on a later frame.
    const char* collected = "unused Assets to reduce memory usage. Loaded Objects now: ";
    for (int i = 0; i < 5000 && capture.Text().find(collected) == std::string::npos; ++i)
    {
        GetPreloadManager().IntegrateFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(capture.Text().find(collected), std::string::npos) << capture.Text();

    // The scene goes before the bundles it was loaded from. Removing it here also means the
    // fixture's teardown won't find it after the archives have been unloaded.
    scene->DestroyRootObjects();
    scene->DestroySceneManagers();
    m_Scenes->RemoveScene(*scene);
    for (AssetBundle* bundle : bundles)
    {
        // Unloading takes the bundle by reference, so the bundle object can be destroyed only
        // afterwards.
        UnloadResourceFile(*bundle, true);
        DestroySingleObject(bundle);
    }
    if (madeFileSystem)
        DestroyFileSystem();
}
