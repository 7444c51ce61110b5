/*
 * Builds three levels into a temporary folder, loads them through the scene manager and checks how
 * their lightmap data merges and separates. The suite maps each built file into the persistent
 * manager once, and Load then drives the preload manager until a level is in. Additive levels
 * append to the manager in the global slot, activating a scene hands the merged lists to that
 * scene's own manager, and tearing a scene down cuts its share out again. Each step builds on the
 * state the previous one left, so the order of the loads fixes the expected indices.
 */
#include "Runtime/Lighting/LightmapSettings.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Loading/LoadSceneOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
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
core::string S(const std::string& text)
{
    return core::string(text.c_str());
}

// A level whose lightmap settings hold two lightmaps and one GI system in one atlas, and whose
// one renderer uses lightmap 1 and that atlas.
std::string LitLevel(const std::string& name, int32_t lightmapsMode)
{
    // Object names in a level derive from this one: "First" gives FirstObject, FirstObject/T and
    // FirstObject/R. The references between the objects are these same strings, so a changed
    // suffix must change everywhere in the text.
    const std::string go = name + "Object";
    return R"({"objects": [
        {"name": ")" + go + R"(", "class": "GameObject", "fields": {"m_Component": [
            {"first": 4, "second": ")" + go + R"(/T"}, {"first": 23, "second": ")" + go + R"(/R"}], "m_IsActive": true}},
        {"name": ")" + go + R"(/T", "class": "Transform", "fields": {"m_GameObject": ")" + go + R"("}},
        {"name": ")" + go + R"(/R", "class": "MeshRenderer", "fields": {"m_GameObject": ")" + go + R"(",
            "m_LightmapIndex": 1, "m_LightmapIndexDynamic": 0}},
        {"name": ")" + name + R"(Lightmaps", "class": "LightmapSettings", "fields": {
            "m_LightmapsMode": )" + std::to_string(lightmapsMode) + R"(,
            "m_Lightmaps": [{"m_Lightmap": null, "m_IndirectLightmap": null},
                            {"m_Lightmap": null, "m_IndirectLightmap": null}],
            "m_EnlightenSceneMapping": {
                "m_Renderers": [{"renderer": ")" + go + R"(/R", "systemId": 0}],
                "m_Systems": [{"rendererIndex": 0, "rendererSize": 1, "atlasIndex": 0}],
                "m_SystemAtlases": [{"atlasSize": 32, "firstSystemId": 0}]}}}
    ]})";
}

// The player's data for a base level and two lit levels, mapped into the persistent manager.
class LightmapSceneLoading : public testing::Test
{
protected:
    // The built files are shared by the suite's tests, since nothing in a test writes to them. A
    // failed ASSERT leaves this function early, with the remaining paths unmapped.
    static void SetUpTestSuite()
    {
        s_Folder = new TempFolder();
        const std::vector<ContentSource> sources = {
            {"l0", "level0", R"({"objects": []})"},
            {"l1", "level1", LitLevel("First", 1)},
            {"l2", "level2", LitLevel("Second", 2)},
        };
        BuiltContent built;
        std::string error;
        ASSERT_TRUE(BuildContent(sources, built, error)) << error;
        ASSERT_TRUE(WriteBuiltContent(built, s_Folder->PathOf(""), error)) << error;
        for (const BuiltSerializedFile& file : built.serializedFiles)
            GetPersistentManager().SetPathRemap(S(file.dataName), S(s_Folder->PathOf(file.dataName)));
    }
    static void TearDownTestSuite()
    {
        // The loading thread stops before the folder it may read from is deleted.
        GetPreloadManager().StopLoadingThread();
        delete s_Folder;
    }

    void SetUp() override
    {
        m_Scenes = GetRuntimeSceneManager();
        ASSERT_NE(m_Scenes, nullptr);
    }
    void TearDown() override
    {
        // Operations still in flight finish first, so that no load adds to a scene while it is
        // being destroyed.
        GetPreloadManager().WaitForAllOperations();
        // The loop walks a copy of the scene list, because RemoveScene changes the original.
        for (SceneRecord* scene : std::vector<SceneRecord*>(m_Scenes->GetScenes().begin(), m_Scenes->GetScenes().end()))
        {
            scene->DestroyRootObjects();
            scene->DestroySceneManagers();
            m_Scenes->RemoveScene(*scene);
        }
        // The slot is emptied after the scene managers are destroyed, so the next test does not
        // start with a pointer to one of them.
        SetGlobalManager(kManagerLightmapSettings, nullptr);
    }

    // Starts a load and blocks until it is done. A non-additive load is first waited for as a
    // whole; an additive one advances only through the frame loop below, as it would in a running
    // player.
    SceneRecord* Load(const char* level, int32_t mode)
    {
        SceneRecord* scene = nullptr;
        LoadSceneOperation* operation = m_Scenes->BeginSceneLoad(S(level), S(level), core::string(), GUIDBytes{}, -1,
                                                                 mode, mode != kSceneLoadAdditive, &scene);
        if (mode != kSceneLoadAdditive)
            GetPreloadManager().WaitForAllOperations();
        // The limit of 5000 rounds with a 1 ms sleep each turns a stuck load into a failed
        // expectation after some five seconds or more, instead of a hang.
        for (int i = 0; i < 5000 && !operation->IsDone(); ++i)
        {
            GetPreloadManager().IntegrateFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(operation->IsDone());
        // The operation is released only after its last use; the scene pointer was filled in by
        // BeginSceneLoad and does not depend on it.
        operation->Release();
        return scene;
    }

    // Looks at the first root only, which is enough for levels with a single object. The result is
    // null for a scene without roots, such as level0.
    static Renderer* RendererOf(const SceneRecord& scene)
    {
        Transform* root = scene.GetFirstRoot();
        return root != nullptr ? root->GetGameObject().QueryComponent<Renderer>() : nullptr;
    }

    static TempFolder* s_Folder;
    RuntimeSceneManager* m_Scenes = nullptr;
};
TempFolder* LightmapSceneLoading::s_Folder = nullptr;
} // namespace

TEST_F(LightmapSceneLoading, AdditiveLoadsMergeAndUnloadsCutThroughTheSceneManager)
{
    LogCapture log;
    SceneRecord* base = Load("level0", kSceneLoadFirstScene);
    ASSERT_NE(base, nullptr);
    LightmapSettings* active = GetLightmapSettings();
    ASSERT_NE(active, nullptr) << "an empty level gets default settings";
    // The base level brings no lightmaps, so the offsets of the next load start at 0.
    EXPECT_TRUE(active->GetLightmaps().empty());

    SceneRecord* first = Load("level1", kSceneLoadAdditive);
    SceneRecord* second = Load("level2", kSceneLoadAdditive);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Renderer* firstRenderer = RendererOf(*first);
    Renderer* secondRenderer = RendererOf(*second);
    ASSERT_NE(firstRenderer, nullptr);
    ASSERT_NE(secondRenderer, nullptr);
    // Additive loads leave the base level's manager in the slot; the loaded managers only feed
    // their data into it.
    EXPECT_EQ(GetLightmapSettings(), active);
    // Stored indices are 1 and 0 in both levels. The first level lands on empty lists and keeps
    // them; the second is moved by the 2 lightmaps and 1 atlas already there, giving 1 + 2 = 3 and
    // 0 + 1 = 1.
    EXPECT_EQ(firstRenderer->GetLightmapIndex(0), 1);
    EXPECT_EQ(firstRenderer->GetLightmapIndex(1), 0);
    EXPECT_EQ(secondRenderer->GetLightmapIndex(0), 3);
    EXPECT_EQ(secondRenderer->GetLightmapIndex(1), 1);
    EXPECT_EQ(active->GetLightmaps().size(), 4u);
    const EnlightenSceneMapping& mapping = active->GetEnlightenSceneMapping();
    ASSERT_EQ(mapping.GetSystems().size(), 2u);
    EXPECT_EQ(mapping.GetSystems()[1].atlasIndex, 1);
    // The second level's only renderer entry follows the first level's, so the lookup by instance
    // id must lead to entry 1.
    EXPECT_EQ(mapping.FindRendererInformation(secondRenderer->GetInstanceID()), &mapping.GetRenderers()[1]);

    EXPECT_EQ(active->GetLightmapsMode(), 1) << "the active mode stays";
    EXPECT_NE(log.Text().find("Current: 1. Loaded: 2. Will use: 1."), std::string::npos) << log.Text();

    // The second scene becomes active: its own manager takes the accumulated lists over and keeps
    // its own mode.
    const DynamicLightmapTextureIds atlasTextures[2] = {{1, 2, 3}, {4, 5, 6}};
    // One triple of texture ids per atlas, set by hand because nothing in the test renders them.
    // Distinct numbers show below that the triples are carried over in order.
    active->SetDynamicLightmapTextures(atlasTextures, 2);
    ASSERT_TRUE(m_Scenes->SetActiveScene(second));
    LightmapSettings* carried = GetLightmapSettings();
    ASSERT_NE(carried, nullptr);
    EXPECT_NE(carried, active);
    EXPECT_EQ(carried->GetLightmapsMode(), 2);
    ASSERT_EQ(carried->GetDynamicLightmapTextureIds().size(), 2u);
    EXPECT_EQ(carried->GetDynamicLightmapTextureIds()[1].directionality, 5u);
    EXPECT_EQ(carried->GetLightmaps().size(), 4u);
    EXPECT_EQ(carried->GetLightmapTextureIds().size(), 4u);
    // There are two ranges for three scenes, since the base level brought no lightmaps and so has
    // no range.
    EXPECT_EQ(carried->GetLightmapSceneRanges().size(), 2u);
    EXPECT_EQ(carried->GetEnlightenSceneMapping().GetSystems().size(), 2u);
    EXPECT_EQ(carried->GetEnlightenSceneMapping().FindRendererInformation(secondRenderer->GetInstanceID()),
              &carried->GetEnlightenSceneMapping().GetRenderers()[1]);

    // The first scene goes: the second's renderer moves down past its lightmaps and atlas.
    ASSERT_TRUE(m_Scenes->TearDownScene(*first));
    EXPECT_EQ(secondRenderer->GetLightmapIndex(0), 1);
    EXPECT_EQ(secondRenderer->GetLightmapIndex(1), 0);
    EXPECT_EQ(carried->GetLightmaps().size(), 2u);
    ASSERT_EQ(carried->GetEnlightenSceneMapping().GetSystems().size(), 1u);
    EXPECT_EQ(carried->GetEnlightenSceneMapping().GetSystems()[0].atlasIndex, 0);
    // The renderer's entry has moved from place 1 to 0, so the lookup must have been rebuilt along
    // with the list.
    EXPECT_EQ(carried->GetEnlightenSceneMapping().FindRendererInformation(secondRenderer->GetInstanceID()),
              &carried->GetEnlightenSceneMapping().GetRenderers()[0]);
}
