/*
 * Drives a Terrain component through its calls and checks the state it keeps: one renderer record
 * per camera, pending change flags, lightmap settings and the material kind. A shared fixture
 * builds a terrain and a camera with no record between them, so a record appears either on a
 * direct request or through the terrain manager's culling. The two tests that queue terrain
 * patches start the patch renderer pool before the first cull and stop it at their end. Other
 * tests cover the manager's list, its height query and index shifts, and the reading of settings
 * stored by an older version.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/Vegetation/TreeInstanceRenderer.h"
#include "Runtime/Terrain/Vegetation/TreeRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/Runtime/Terrain/TerrainTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

// The terrain component's per-camera records, change flags and lightmap settings, and the terrain
// manager's list, height query and index shifts.
namespace
{
// A test may change these objects in place. One that destroys an object must put a replacement in
// the same field, because TearDown destroys whatever the fields hold at that time.
class TerrainRendererComponent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The module has to exist before the terrain object does, since an enabled terrain joins
        // the manager's list as part of being set up.
        CreateTerrainModule();
        time = static_cast<TimeManager*>(ProduceObject(5, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerTimeManager, time);
        data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The change-flag test starts from this one level: it later sets two and takes a renderer
        // reporting two as proof of a rebuild.
        data->GetHeightmap().SetResolution(1);
        terrainObject = &CreateGameObject("Terrain", "Transform", "Terrain", nullptr);
        terrain = terrainObject->QueryComponent<Terrain>();
        terrain->SetTerrainData(data);
        cameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = cameraObject->QueryComponent<Camera>();
    }
    void TearDown() override
    {
        // The terrain goes before the data it refers to, and the module goes last, after the
        // terrain that is listed in its manager.
        DestroyObjectHighLevel(terrainObject);
        DestroyObjectHighLevel(cameraObject);
        DestroySingleObject(data);
        DestroySingleObject(time);
        DestroyTerrainModule();
    }
    // One Update stands for one frame, which is the unit in which the age of an unused record is
    // measured.
    void AdvanceFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            time->Update();
    }

    TimeManager* time = nullptr;
    TerrainData* data = nullptr;
    GameObject* terrainObject = nullptr;
    Terrain* terrain = nullptr;
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
};
} // namespace

// A record is made only on request and for a camera that draws the terrain's layer; one used at
// frame f lives through frame f + 100 and is dropped from f + 101.
TEST_F(TerrainRendererComponent, RecordsAreMadeOnRequestAndDroppedAfterHundredUnusedFrames)
{
    EXPECT_EQ(terrain->GetRenderersForCamera(*camera, false), nullptr);
    // Layer 4 is bit 4 of the culling mask. With only that bit cleared the camera draws every
    // other layer, and even a request that may create a record gets null.
    terrainObject->SetLayer(4);
    camera->SetCullingMask(~(1u << 4));
    EXPECT_EQ(terrain->GetRenderersForCamera(*camera, true), nullptr);
    camera->SetCullingMask(~0u);
    Terrain::CameraRenderers* record = terrain->GetRenderersForCamera(*camera, true);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->terrainRenderer, nullptr);
    EXPECT_EQ(terrain->GetRenderersForCamera(*camera, true), record) << "one record per camera";

    // The request just above was the record's last use, so the hundred frames count from there.
    // Collecting is not a use: the collection at frame 100 must not renew the record, or the one
    // at frame 101 would keep it.
    AdvanceFrames(100);
    terrain->GarbageCollectRenderers();
    EXPECT_EQ(terrain->GetCameraRenderers().size(), 1u);
    AdvanceFrames(1);
    terrain->GarbageCollectRenderers();
    EXPECT_TRUE(terrain->GetCameraRenderers().empty());

    // A camera that is gone drops its record at the next collection.
    ASSERT_NE(terrain->GetRenderersForCamera(*camera, true), nullptr);
    // No frame passes between the request and the collection below, so age cannot be what drops
    // this record. The replacement camera has none of its own and leaves TearDown a live object to
    // destroy.
    DestroyObjectHighLevel(cameraObject);
    cameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
    camera = cameraObject->QueryComponent<Camera>();
    terrain->GarbageCollectRenderers();
    EXPECT_TRUE(terrain->GetCameraRenderers().empty());
}

TEST_F(TerrainRendererComponent, DataChangesDropRecordsOrWaitForTheNextFrame)
{
    ASSERT_NE(terrain->GetRenderersForCamera(*camera, true), nullptr);
    terrain->SetTerrainData(data);
    EXPECT_EQ(terrain->GetCameraRenderers().size(), 1u) << "the same data keeps the renderers";

    // A heightmap change alone is only noted. The record stays as it is until ApplyPendingChanges,
    // which brings its renderer up to date and clears the flags.
    terrain->HandleDataChanged(kHeightmapChanged);
    EXPECT_EQ(terrain->GetPendingChangeFlags(), uint32_t(kHeightmapChanged));
    EXPECT_EQ(terrain->GetCameraRenderers().size(), 1u);
    data->GetHeightmap().SetResolution(2);
    terrain->ApplyPendingChanges();
    EXPECT_EQ(terrain->GetPendingChangeFlags(), 0u);
    ASSERT_EQ(terrain->GetCameraRenderers().size(), 1u);
    EXPECT_EQ(terrain->GetCameraRenderers()[0].terrainRenderer->GetLevels(), 2) << "the nodes were rebuilt";

    // The reset acts at once and takes the heightmap flag with it: with no renderers left there is
    // nothing to rebuild later, so no flag stays pending.
    terrain->HandleDataChanged(kRenderersReset | kHeightmapChanged);
    EXPECT_TRUE(terrain->GetCameraRenderers().empty());
    EXPECT_EQ(terrain->GetPendingChangeFlags(), 0u);

    // Another data drops the records, registered or not.
    ASSERT_NE(terrain->GetRenderersForCamera(*camera, true), nullptr);
    // Deactivating the terrain takes it off the manager's list, yet a direct request still makes a
    // record. Changing the data therefore has to drop records without relying on registration.
    terrainObject->SetActive(false);
    ASSERT_FALSE(terrain->IsRegistered());
    ASSERT_NE(terrain->GetRenderersForCamera(*camera, true), nullptr);
    auto* other = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    terrain->SetTerrainData(other);
    EXPECT_TRUE(terrain->GetCameraRenderers().empty());
    // The fixture's data is put back first, so the terrain no longer refers to the other data when
    // that is destroyed.
    terrain->SetTerrainData(data);
    DestroySingleObject(other);
}

TEST_F(TerrainRendererComponent, LightmapIndicesAreCheckedAndReachTheRenderers)
{
    struct Case
    {
        int32_t index;
        uint16_t stored;
        bool logged;
    };
    // Both 65535 and -1 come out as 0xFFFF without a message. The neighbours 65536 and -2 do not
    // fit, so they are logged and stored as 0xFFFF too, rather than cut to 16 bits as 0 and
    // 0xFFFE.
    const Case cases[] = {{65535, 65535, false}, {65536, 0xFFFF, true}, {-2, 0xFFFF, true}, {-1, 0xFFFF, false},
                          {7, 7, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // Four cases in a row store 0xFFFF. Going back to 3 before each one shows that the value
        // was written by this case and not left by the last.
        terrain->SetLightmapIndex(3, 0);
        TerrainLogEntries log;
        terrain->SetLightmapIndex(c.index, 0);
        EXPECT_EQ(terrain->GetLightmapIndex(0), c.stored);
        ASSERT_EQ(log.Entries().size(), c.logged ? 1u : 0u);
        if (c.logged)
        {
            EXPECT_EQ(log.Entries()[0].message, "Lightmap index must be less than 65535");
        }
    }
    // The last case left 7 in slot 0, and a record made now takes it over. Slot 1 is set after the
    // record exists, so its 9 has to be passed on to a live renderer.
    Terrain::CameraRenderers* record = terrain->GetRenderersForCamera(*camera, true);
    ASSERT_NE(record, nullptr);
    terrain->SetLightmapIndex(9, 1);
    EXPECT_EQ(record->terrainRenderer->GetLightmapIndex(1), 9);
    EXPECT_EQ(record->terrainRenderer->GetLightmapIndex(0), 7);

    // The dynamic scale-offset goes through the extra dynamic UV scale-offset.
    terrain->m_DynamicUVST = Vector4f(2.0f, 3.0f, 0.5f, 0.25f);
    terrain->SetLightmapTilingOffset(Vector4f(0.5f, 0.25f, 0.1f, 0.2f), 1);
    // The extra transform applies first and the lightmap's own second. For x that is (u * 2 + 0.5)
    // * 0.5 + 0.1 = u * 1 + 0.35, so the scales multiply and the extra offset is scaled before it
    // is added. For y the result is a scale of 0.75 and an offset of 0.2625.
    const Vector4f effective = record->terrainRenderer->GetLightmapScaleOffset(1);
    EXPECT_FLOAT_EQ(effective.x, 1.0f);
    EXPECT_FLOAT_EQ(effective.y, 0.75f);
    EXPECT_FLOAT_EQ(effective.z, 0.1f + 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(effective.w, 0.2f + 0.25f * 0.25f);
}

TEST_F(TerrainRendererComponent, MaterialKindsNameTheirShaders)
{
    struct Case
    {
        int32_t kind;
        const char* firstPass;
        const char* baseMap;
    };
    // Kinds 3 and 7 get the same names as kind 1, so a number without shaders of its own falls
    // back to the diffuse pair. Only kind 2 has a base map other than "Diffuse".
    const Case cases[] = {{0, "Nature/Terrain/Standard", "Diffuse"},
                          {1, "Nature/Terrain/Diffuse", "Diffuse"},
                          {2, "Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-Base"},
                          {3, "Nature/Terrain/Diffuse", "Diffuse"},
                          {7, "Nature/Terrain/Diffuse", "Diffuse"}};
    for (const Case& c : cases)
    {
        const TerrainShaderNames names = Terrain::GetShaderNames(c.kind);
        EXPECT_STREQ(names.firstPass, c.firstPass) << c.kind;
        EXPECT_STREQ(names.baseMap, c.baseMap) << c.kind;
    }
    // The template is set once and survives the change of kind. Under kind 7 it is merely
    // withheld, and choosing the custom kind brings the same 1234 back.
    terrain->SetMaterialTemplate(1234);
    terrain->SetMaterialType(7);
    EXPECT_EQ(terrain->GetEffectiveTemplate(), 0) << "only the custom kind hands its template on";
    terrain->SetMaterialType(Terrain::kCustom);
    EXPECT_EQ(terrain->GetEffectiveTemplate(), 1234);
}

// The enabled terrain joins the manager once and its game object becomes a user of its data.
TEST_F(TerrainRendererComponent, RegistrationJoinsTheManagerAndTheUsers)
{
    TerrainManager* manager = GetTerrainManagerInstance();
    ASSERT_NE(manager, nullptr);
    // The cast makes both sides interface pointers, so the comparison holds even if the interface
    // does not sit at the start of the manager object.
    EXPECT_EQ(static_cast<ITerrainManager*>(manager), GetTerrainManager());
    ASSERT_TRUE(terrain->IsRegistered());
    EXPECT_EQ(manager->GetActiveTerrains().size(), 1u);
    EXPECT_TRUE(data->HasUser(terrainObject));
    // The component has already added itself, so this second add must leave the list at one entry.
    manager->AddTerrain(*terrain);
    EXPECT_EQ(manager->GetActiveTerrains().size(), 1u);

    terrainObject->SetActive(false);
    EXPECT_TRUE(manager->GetActiveTerrains().empty());
    EXPECT_FALSE(data->HasUser(terrainObject));
    // Removing a terrain that has already left the list is allowed and changes nothing.
    manager->RemoveTerrain(*terrain);
    EXPECT_TRUE(manager->GetActiveTerrains().empty());
}

TEST_F(TerrainRendererComponent, InterpolatedHeightIncludesTheFarEdge)
{
    data->GetHeightmap().SetScale(Vector3f(2.0f, 10.0f, 2.0f));
    TerrainManager* manager = GetTerrainManagerInstance();
    // This is the terrain's origin, handed in apart from the data. The samples are flat at zero,
    // so an inside point gives 0 + 5, whatever the world point's own y is.
    const Vector3f position(10.0f, 5.0f, 20.0f);
    const Vector3f size = data->GetSize();
    struct Case
    {
        Vector3f world;
        bool inside;
    };
    // Both ends of the range count as inside: x may run from 10 to 10 + size.x. The two refused
    // points miss it by 0.01 on either side.
    const Case cases[] = {{Vector3f(10.0f, 0.0f, 20.0f), true},
                          {Vector3f(10.0f + size.x, 0.0f, 20.0f + size.z), true},
                          {Vector3f(10.0f + size.x + 0.01f, 0.0f, 20.0f), false},
                          {Vector3f(9.99f, 0.0f, 20.0f), false}};
    for (const Case& c : cases)
    {
        // No valid answer here is -1, so a query that returns true without writing the height
        // fails the check below.
        float height = -1.0f;
        EXPECT_EQ(manager->GetInterpolatedHeight(data, position, c.world, height), c.inside) << c.world.x;
        if (c.inside)
        {
            EXPECT_FLOAT_EQ(height, 5.0f);
        }
    }
    float height = 0.0f;
    EXPECT_FALSE(manager->GetInterpolatedHeight(nullptr, position, position, height));
}

TEST_F(TerrainRendererComponent, LightmapShiftsLeaveTheReservedIndices)
{
    TerrainManager* manager = GetTerrainManagerInstance();
    struct Case
    {
        uint16_t before;
        uint16_t after;
    };
    // Indices from 2 upwards move by 5, so 3 becomes 8 and 1 stays. The two highest values must be
    // left out of the sum: in 16 bits 0xFFFE + 5 would wrap to 3 and 0xFFFF + 5 to 4, both
    // ordinary indices.
    const Case cases[] = {{3, 8}, {1, 1}, {0xFFFE, 0xFFFE}, {0xFFFF, 0xFFFF}};
    for (const Case& c : cases)
    {
        // Slot 0 and slot 1 share one 32-bit word, 16 bits each. With 3 in both halves the word is
        // 0x00030003.
        terrain->SetLightmapIndices(uint32_t(c.before) | (uint32_t(c.before) << 16));
        manager->ShiftLightmapIndices(2, 5, 2, 5);
        EXPECT_EQ(terrain->GetLightmapIndex(0), c.after) << c.before;
        EXPECT_EQ(terrain->GetLightmapIndex(1), c.after) << c.before;
    }
}

// Culling: a terrain off the camera's layers gets nothing; a moved terrain gets new renderers at
// its new position in the same call.
TEST_F(TerrainRendererComponent, CullingSkipsHiddenLayersAndRebuildsMovedTerrains)
{
    TerrainManager* manager = GetTerrainManagerInstance();
    QuadTreeNodeRenderer::GetPool().Start();
    CullingParameters parameters;
    terrainObject->SetLayer(5);
    // Manager culling goes by the mask in the parameters; the camera's own mask is not touched
    // here. A hidden terrain does not even get an empty record.
    parameters.cullingMask = ~(1u << 5);
    manager->CullAllTerrains(*camera, parameters);
    EXPECT_TRUE(terrain->GetCameraRenderers().empty());

    parameters.cullingMask = ~0u;
    // Far patches draw with the base-map material (none here, so material 0); near ones would need
    // pass materials, which no shader makes in this suite.
    terrain->m_SplatMapDistance = 0.0f;
    manager->CullAllTerrains(*camera, parameters);
    ASSERT_EQ(terrain->GetCameraRenderers().size(), 1u);
    EXPECT_GT(camera->GetIntermediateRenderers().GetCount(), 0u);

    terrainObject->GetTransform().SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    manager->CullAllTerrains(*camera, parameters);
    ASSERT_EQ(terrain->GetCameraRenderers().size(), 1u);
    // The renderer is read from the list again after the second cull, because the one built for
    // the old position has been replaced.
    const TerrainRenderer* moved = terrain->GetCameraRenderers()[0].terrainRenderer;
    EXPECT_FLOAT_EQ(moved->GetPosition().x, 3.0f);
    // The queued patches leave the camera's list before the pool is stopped, so the list does not
    // outlast the pool with entries in it.
    camera->GetIntermediateRenderers().Clear(0);
    QuadTreeNodeRenderer::GetPool().Stop();
}

// The stored settings come back through the plain read and through a stored tree; a terrain of
// version 2 knew only the legacy diffuse kind and a custom one, told by its template.
TEST_F(TerrainRendererComponent, StoredSettingsAndOlderMaterialKinds)
{
    auto* source = static_cast<Terrain*>(ProduceObject(Terrain::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    source->m_HeightmapPixelError = 2.5f;
    source->m_SplatMapDistance = 321.0f;
    source->m_LegacySpecular = ColorRGBA32(1, 2, 3, 4);
    source->SetLightmapIndex(12, 0);
    source->SetMaterialType(Terrain::kBuiltInLegacySpecular);

    struct Case
    {
        int16_t version;
        int32_t materialTemplate;
        int32_t expectedKind;
    };
    // A version 3 kind is taken as stored, with or without a template. For version 2 the stored
    // specular kind is ignored: template 77 makes it custom, template 0 makes it legacy diffuse.
    const Case cases[] = {{3, 0, Terrain::kBuiltInLegacySpecular},
                          {3, 77, Terrain::kBuiltInLegacySpecular},
                          {2, 77, Terrain::kCustom},
                          {2, 0, Terrain::kBuiltInLegacyDiffuse}};
    for (const Case& c : cases)
    {
        // Folds both inputs into one number for the failure message: version 3 with template 77
        // shows as 3077.
        SCOPED_TRACE(c.version * 1000 + c.materialTemplate);
        source->SetMaterialTemplate(c.materialTemplate);
        const dynamic_array<uint8_t> bytes = ObjectTransferTesting::Write(*source);
        // The tree describes the current layout and only its root version is edited. The bytes
        // therefore match it in every case, and the version alone decides whether the kind is
        // converted.
        TypeTree tree = ObjectTransferTesting::BuildTree(*source, sizeof(Terrain));
        tree.EditNode(tree.Root()).m_Version = c.version;
        auto* copy = static_cast<Terrain*>(ProduceObject(Terrain::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(ObjectTransferTesting::ReadBytesConverting(*copy, bytes, tree));
        EXPECT_EQ(copy->GetMaterialType(), c.expectedKind);
        EXPECT_EQ(copy->GetMaterialTemplate(), c.materialTemplate);
        EXPECT_FLOAT_EQ(copy->m_HeightmapPixelError, 2.5f);
        EXPECT_FLOAT_EQ(copy->m_SplatMapDistance, 321.0f);
        EXPECT_EQ(copy->m_LegacySpecular, ColorRGBA32(1, 2, 3, 4));
        EXPECT_EQ(copy->GetLightmapIndex(0), 12);
        DestroySingleObject(copy);

        auto* plain = static_cast<Terrain*>(ProduceObject(Terrain::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // This read gets no tree and so no version, which is why the specular kind comes back even
        // in the version 2 cases.
        ASSERT_TRUE(ObjectTransferTesting::ReadBytes(*plain, bytes));
        EXPECT_EQ(plain->GetMaterialType(), Terrain::kBuiltInLegacySpecular) << "the plain read keeps the kind";
        EXPECT_EQ(plain->GetMaterialTemplate(), c.materialTemplate);
        DestroySingleObject(plain);
    }
    DestroySingleObject(source);
}

// A still camera's second frame of culling, queueing and drawing patches allocates nothing.
TEST_F(TerrainRendererComponent, AStillCameraFrameAllocatesNothing)
{
    TerrainManager* manager = GetTerrainManagerInstance();
    // The device keeps no record of its calls: what it would allocate for them is not the frame's.
    RecordingGfxDevice device;
    device.recording = false;
    // The device lives on this test's stack, so it has to be unset again before the test returns.
    SetGfxDevice(&device);
    QuadTreeNodeRenderer::GetPool().Start();
    data->GetHeightmap().SetResolution(3);
    terrain->m_SplatMapDistance = 0.0f;
    CullingParameters parameters;
    parameters.cullingMask = ~0u;
    ShaderChannelBindings bindings;
    bindings.channelMask = 0x1B;
    IntermediateRendererList& list = camera->GetIntermediateRenderers();
    auto frame = [&] {
        list.Clear(0);
        manager->CullAllTerrains(*camera, parameters);
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            list.GetNodes()[i].renderer->Render(0, bindings);
    };
    // These frames create the camera's record and let the lists grow to their working size, so
    // that cost falls before the count is taken.
    frame();
    frame();
    // Without a queued patch the frame would draw nothing, and a count of zero allocations would
    // prove nothing.
    ASSERT_GT(list.GetCount(), 0u);
    const uint64_t before = GetThreadAllocationCount();
    frame();
    EXPECT_EQ(GetThreadAllocationCount() - before, 0u);
    list.Clear(0);
    // The renderers are released while the pool and the device they were used with are still in
    // place.
    terrain->RemoveAllRenderers();
    QuadTreeNodeRenderer::GetPool().Stop();
    SetGfxDevice(nullptr);
}

// A camera's culling lists the mesh trees of its terrains as its terrain node list and keeps the
// ones it sees; the terrain renderer's own patches stay in the camera's intermediate renderers.
TEST_F(TerrainRendererComponent, CameraCullingSeesTheTerrainsMeshTrees)
{
    data->SetHeightmapResolution(33, 33);
    data->SetSize(Vector3f(200, 50, 200));
    terrain->m_DrawHeightmap = false;
    TreePrefabs prefabs;
    GameObject& oak = prefabs.Make("Oak", Vector3f(0, 2, 0), Vector3f(1, 2, 1), {0.5f});
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.GetPrototypes().push_back(TreePrototype{PPtr<GameObject>(oak.GetInstanceID()), 1.0f});
    // One tree ahead of the camera, one behind it.
    for (const float z : {0.2f, 0.05f})
    {
        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0.0f, z);
        tree.widthScale = 1.0f;
        tree.heightScale = 1.0f;
        trees.GetInstances().push_back(tree);
    }
    trees.RefreshPrototypes();
    cameraObject->GetTransform().SetPosition(Vector3f(100, 2, 20));

    CreateJobSystemWithWorkerCount(1, "Culling", "Culling worker");
    CullResults results;
    camera->CullWithDefaults(results);
    DestroyJobSystem();
    ASSERT_TRUE(results.culled);
    // Passing false makes this a pure lookup, so a record found here was made by the culling
    // itself.
    Terrain::CameraRenderers* record = terrain->GetRenderersForCamera(*camera, false);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->treeRenderer, nullptr);
    EXPECT_EQ(results.parameters.sceneNodes[4].count, 2);
    const VisibleIndexList& seen = results.visibleLists[4];
    ASSERT_EQ(seen.count, 1);
    // The visible list holds indices into the node list, not renderers. Mesh tree 0 is the first
    // instance pushed, the one ahead of the camera.
    EXPECT_EQ(results.parameters.sceneNodes[4].nodes[seen.indices[0]].renderer,
              static_cast<BaseRenderer*>(record->treeRenderer->GetMeshTreeRenderer(0)));
    // Drops the tree renderers while the oak prefab and the cull results, both local to this test,
    // still exist.
    terrain->RemoveAllRenderers();
}
