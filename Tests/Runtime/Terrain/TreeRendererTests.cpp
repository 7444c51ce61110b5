/*
 * Checks tree drawing from the arithmetic up to whole frames. The first tests call the distance,
 * fade and per-tree value functions directly; the fixture then puts trees at known distances
 * before a camera and asks the renderer what it chose. A frame goes from Render, which sorts trees
 * into meshes and billboards, through CollectTreeRenderers, which lists the mesh trees, to the
 * camera's intermediate list, where the billboards are queued. Prototypes have to be refreshed
 * after their last change and before the renderer is made. The frame fixture adds a device that
 * counts uploads, to show that a repeated frame costs none.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Vegetation/TreeBillboards.h"
#include "Runtime/Terrain/Vegetation/TreeInstanceRenderer.h"
#include "Runtime/Terrain/Vegetation/TreeRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Terrain/TerrainTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The tree renderer: distances and fades, the per-tree shader values, and one frame's choice of
// mesh trees and billboards with the tree lights.
namespace
{
TEST(TreeRendererDistances, BillboardStartCrossFadeAndMeshDistance)
{
    struct Case
    {
        // Inputs in the order of the call: the tree distance, the billboard distance and the fade
        // length.
        float D, B, F;
        // Expected results: the billboard start, the cross-fade length and the mesh distance.
        float S, C, M;
    };
    // The start is the smaller of D and B, the fade is held between 0 and what is left up to D,
    // and the mesh distance is their sum. For D = 100, B = 95, F = 10 only 5 m are left, so meshes
    // end at 95 + 5 = 100. A negative fade counts as 0.
    for (const Case& c : {Case{100, 50, 10, 50, 10, 60}, Case{100, 200, 10, 100, 0, 100}, Case{100, 50, -5, 50, 0, 50},
                          Case{100, 50, 0, 50, 0, 50}, Case{100, 95, 10, 95, 5, 100}})
    {
        const TreeDistances d = ComputeTreeDistances(c.D, c.B, c.F);
        EXPECT_EQ(d.billboardStart, c.S) << c.D << " " << c.B << " " << c.F;
        EXPECT_EQ(d.crossFade, c.C) << c.D << " " << c.B << " " << c.F;
        EXPECT_EQ(d.meshDistance, c.M) << c.D << " " << c.B << " " << c.F;
    }
    // The fade runs down from 1 at 50 m to 0 at 60 m, so 55 m gives (60 - 55) / 10 = 0.5. Outside
    // that stretch it stays at 1 or 0.
    const TreeDistances d = ComputeTreeDistances(100, 50, 10);
    EXPECT_FLOAT_EQ(ComputeTreeFade(d, 55.0f), 0.5f);
    EXPECT_EQ(ComputeTreeFade(d, 45.0f), 1.0f);
    EXPECT_EQ(ComputeTreeFade(d, 60.0f), 0.0f);
    // Here the cross-fade is 0 long, which a plain division by its length could not handle; a tree
    // inside the mesh distance is simply drawn in full.
    EXPECT_EQ(ComputeTreeFade(ComputeTreeDistances(100, 200, 10), 99.0f), 1.0f);
}

TEST(TreeRendererValues, TintScaleSquashAndNoWindGiveAnUnbentTree)
{
    TreeInstance tree;
    tree.widthScale = 2.0f;
    tree.heightScale = 3.0f;
    tree.color = ColorRGBA32(255, 128, 0, 255);
    // The alpha differs from that of the tree's colour, so the test can tell which of the two ends
    // up in the result.
    tree.lightmapColor = ColorRGBA32(255, 255, 255, 127);
    TreeDatabase::Prototype record;
    record.scale = Vector3f(1, 2, 1);
    record.treeWidth = 4.0f;
    record.bendFactor = 1.0f;
    const MeshTreeValues values =
        ComputeMeshTreeValues(tree, record, Vector3f(10, 0, 20), 0.5f, Vector3f(0, 0, 1), 0.1f, Vector4f(0, 0, 0, 0), 3.0f);
    // Red, green and blue come from the tree's colour and alpha from its lightmap colour, each
    // divided by 255.
    EXPECT_EQ(values.color.r, 1.0f);
    EXPECT_EQ(values.color.g, 128.0f / 255.0f);
    EXPECT_EQ(values.color.b, 0.0f);
    EXPECT_EQ(values.color.a, 127.0f / 255.0f);
    // The tree's scale times the prototype's: width 2 * 1 for x and z, height 3 * 2 for y.
    EXPECT_EQ(values.scale, Vector4f(2, 6, 2, 1));
    // The record's width 4 times the tree's width scale 2, times 0.5 and 0.1, makes 0.4.
    EXPECT_FLOAT_EQ(values.squashPlane.w, 4.0f * 2.0f * 0.5f * 0.1f);
    // Half faded gives 0.52 and not 0.5; a tree drawn in full has 1, as the renderer's test below
    // shows.
    EXPECT_FLOAT_EQ(values.squashAmount, 0.52f);
    EXPECT_EQ(values.wind, Vector4f(0, 0, 0, 0));
    // Without wind the bend has to be the identity, or a tree would lean in still air.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(values.bend.Get(r, c), r == c ? 1.0f : 0.0f, 1e-6f) << r << c;

    // Wind of strength 2 along +x leans the tree's up axis 14 degrees downwind, about the z axis.
    const MeshTreeValues windy =
        ComputeMeshTreeValues(tree, record, Vector3f(10, 0, 20), 1.0f, Vector3f(0, 0, 1), 0.1f, Vector4f(2, 0, 0, 0), 3.0f);
    // Column 1 is where the tree's up axis ends up: its x part is sin(14 degrees), about 0.242,
    // and its z part stays 0 because the wind blows along x alone.
    EXPECT_NEAR(windy.bend.Get(0, 1), std::sin(14.0f * 3.14159265f / 180.0f), 1e-5f);
    EXPECT_NEAR(windy.bend.Get(2, 1), 0.0f, 1e-6f);
}

// A 200 x 200 terrain with one tree prototype; the camera stands at its south edge looking north.
class TreeRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Data->SetHeightmapResolution(33, 33);
        m_Data->SetSize(Vector3f(200, 50, 200));
        GameObject& oak = m_Prefabs.Make("Oak", Vector3f(0, 2, 0), Vector3f(1, 2, 1), {0.5f});
        // The prototypes are left unrefreshed here, so that a test can still change them before it
        // builds the records.
        m_Data->GetTreeDatabase().GetPrototypes().push_back(TreePrototype{PPtr<GameObject>(oak.GetInstanceID()), 1.0f});
        m_CameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Camera = m_CameraObject->QueryComponent<Camera>();
        // Far beyond the farthest tree used, so that a tree left out is left out by the tree
        // distances and not by the camera's clipping.
        m_Camera->SetFarClipPlane(1000.0f);
        m_CameraObject->GetTransform().SetPosition(Vector3f(100, 2, 0));
    }
    void TearDown() override
    {
        // The list is looked up by camera, so it is emptied before the camera is destroyed.
        GetIntermediateRendererListFor(m_Camera).Clear(0);
        DestroyObjectHighLevel(m_CameraObject);
        for (GameObject* light : m_Lights)
            DestroyObjectHighLevel(light);
        m_Data->CleanupBeforeDestroy();
        DestroySingleObject(m_Data);
    }
    // A tree straight ahead of the camera at the distance (in metres).
    void AddTreeAt(float metres)
    {
        TreeInstance tree;
        // Positions are fractions of the 200 m terrain, so 45 m becomes z = 0.225, and x = 0.5 is
        // the camera's own x of 100 m. The camera stands at z = 0, so metres is the distance over
        // the ground.
        tree.position = Vector3f(0.5f, 0.0f, metres / 200.0f);
        tree.widthScale = 1.0f;
        tree.heightScale = 1.0f;
        tree.color = ColorRGBA32(255, 255, 255, 255);
        tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        m_Data->GetTreeDatabase().GetInstances().push_back(tree);
    }
    // The light is noted for TearDown, which destroys it; the caller only borrows the pointer.
    Light* AddLight(const ColorRGBAf& color)
    {
        GameObject& object = CreateGameObject("Sun", "Transform", "Light", nullptr);
        m_Lights.push_back(&object);
        Light* light = object.QueryComponent<Light>();
        light->SetColor(color);
        // At intensity 1 the colours the shaders receive can be compared directly with those set
        // here.
        light->SetIntensity(1.0f);
        return light;
    }

    TreePrefabs m_Prefabs;
    TerrainData* m_Data = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<GameObject*> m_Lights;
};

// Gives -1 for a property the sheet does not have, so that a check against 0 also proves that the
// value was written.
float SheetFloat(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyFloat, FastPropertyName(name).index);
    return index >= 0 ? sheet.GetFloat(index) : -1.0f;
}

// As with the floats, a missing vector reads as -1 in each part and cannot pass for a zero one.
ShaderVector4 SheetVector(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyVector, FastPropertyName(name).index);
    return index >= 0 ? sheet.GetVector(index) : ShaderVector4{-1, -1, -1, -1};
}

TEST_F(TreeRendererTest, NearTreesAreMeshesFadingIntoBillboardsAndTheFarthestAreNotDrawn)
{
    // With limits of 100, 50 and 10 m, meshes reach to 60 m. Trees 0 and 1 are therefore meshes
    // and tree 2 a billboard; tree 3, exactly at 100 m, is already left out, like tree 4.
    for (float metres : {45.0f, 55.0f, 80.0f, 100.0f, 150.0f})
        AddTreeAt(metres);
    m_Data->GetTreeDatabase().RefreshPrototypes();
    TreeRenderer renderer(m_Data->GetTreeDatabase(), Vector3f(0, 0, 0));
    ASSERT_FALSE(renderer.IsEmpty());
    ASSERT_NE(renderer.GetImposters(), nullptr);
    Light* sun = AddLight(ColorRGBAf(1, 0.5f, 0.25f, 1));
    Light* moon = AddLight(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    ShaderPropertySheet& globals = GetGlobalShaderPassContext().properties;
    // A recognisable value is planted in the third light's direction, to see whether Render
    // touches the slot of a light that is not there.
    const float stale[4] = {7, 7, 7, 7};
    globals.SetVector(FastPropertyName("_TerrainTreeLightDirections2").index, stale, false);
    dynamic_array<Light*> lights(kMemTempAlloc);
    lights.push_back(sun);
    lights.push_back(moon);

    renderer.Render(*m_Camera, lights, 0, 100.0f, 50.0f, 10.0f);
    // Sorted in a copy, as the order in which the renderer lists its mesh trees is not under test.
    std::vector<int32_t> meshes = renderer.GetVisibleMeshTrees();
    std::sort(meshes.begin(), meshes.end());
    EXPECT_EQ(meshes, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(renderer.GetIndividualBillboards(), (std::vector<int32_t>{2}));
    // Tree 1 stands at 55 m, in the middle of the cross-fade; tree 0 at 45 m is still in front of
    // it.
    const ShaderPropertySheet* fading = renderer.GetMeshTreeProperties(1);
    ASSERT_NE(fading, nullptr);
    EXPECT_NEAR(SheetFloat(*fading, "_SquashAmount"), 0.52f, 1e-5f);
    EXPECT_EQ(SheetFloat(*renderer.GetMeshTreeProperties(0), "_SquashAmount"), 1.0f);
    // Only a tree drawn in full casts and receives shadows.
    EXPECT_EQ(renderer.GetMeshTreeRenderer(0)->GetCastShadows(), kShadowCastingOn);
    EXPECT_TRUE(renderer.GetMeshTreeRenderer(0)->GetReceiveShadows());
    EXPECT_EQ(renderer.GetMeshTreeRenderer(1)->GetCastShadows(), kShadowCastingOff);
    EXPECT_FALSE(renderer.GetMeshTreeRenderer(1)->GetReceiveShadows());
    EXPECT_EQ(SheetVector(*fading, "_Wind").x, 0.0f);
    // The shader gets the tree distance squared.
    EXPECT_EQ(SheetVector(renderer.GetBillboardProperties(), "_TreeBillboardDistances").x, 100.0f * 100.0f);

    // The lights fill the slots in the order of the array: sun, then moon. The two unused slots
    // get black colours, while the direction of the third keeps the planted 7, so a missing light
    // is put out by its colour alone.
    EXPECT_EQ(SheetVector(globals, "_TerrainTreeLightColors0").y, 0.5f);
    EXPECT_EQ(SheetVector(globals, "_TerrainTreeLightColors1").x, 0.5f);
    EXPECT_EQ(SheetVector(globals, "_TerrainTreeLightColors2").x, 0.0f);
    EXPECT_EQ(SheetVector(globals, "_TerrainTreeLightColors3").w, 0.0f);
    EXPECT_EQ(SheetVector(globals, "_TerrainTreeLightDirections2").x, 7.0f);
}

TEST_F(TreeRendererTest, TreesOfUnusablePrototypesDrawNothingAndMakeNoAtlas)
{
    // The prefab is removed before the first refresh, so the only prototype gets an unusable
    // record although a tree refers to it.
    m_Data->GetTreeDatabase().GetPrototypes()[0].prefab = PPtr<GameObject>(0);
    AddTreeAt(30.0f);
    TerrainLogEntries log;
    m_Data->GetTreeDatabase().RefreshPrototypes();
    TreeRenderer renderer(m_Data->GetTreeDatabase(), Vector3f(0, 0, 0));
    EXPECT_TRUE(renderer.IsEmpty());
    EXPECT_EQ(renderer.GetImposters(), nullptr);
    // Rendering has to work without an atlas as well, and simply leave the lists empty.
    renderer.Render(*m_Camera, dynamic_array<Light*>(kMemTempAlloc), 0, 100.0f, 50.0f, 10.0f);
    EXPECT_TRUE(renderer.GetVisibleMeshTrees().empty());
}

// Counts what reaches the device's buffers; keeps no record of its calls, so that what it would
// allocate for them is not the frame's.
class UploadCountingDevice final : public RecordingGfxDevice
{
public:
    UploadCountingDevice() { recording = false; }
    // A new vertex buffer counts too, so a mesh that replaces its buffer is noticed even before it
    // is filled.
    GfxBuffer* CreateVertexBuffer() override
    {
        ++uploads;
        return RecordingGfxDevice::CreateVertexBuffer();
    }
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size, const void* data,
                      uint32_t flags) override
    {
        ++uploads;
        RecordingGfxDevice::UpdateBuffer(buffer, usage, mode, size, data, flags);
    }
    int uploads = 0;
};

// Mesh trees near the camera, one leaf of billboards far beyond and one tree billboarded alone
// between; the billboards draw with a stand-in billboard shader.
class TreeRendererFrameTest : public TreeRendererTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the trees added below need its terrain data.
        TreeRendererTest::SetUp();
        SetGfxDevice(&m_Device);
        m_Mapper = static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemManager, kCreateObjectDefault));
        // The mapper is made the global one before any tree renderer exists, so that the billboard
        // shader can be found by name when one is made.
        SetGlobalManager(kManagerScriptMapper, m_Mapper);
        m_Shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        // Without programs it stands in as the default shader: enough for a material to draw with.
        m_Shader->SetScriptAndParse(R"(Shader "Hidden/TerrainEngine/BillboardTree" {
            Properties { _MainTex ("Atlas", 2D) = "white" {} }
            SubShader { Pass { } } })");
        m_Mapper->AddShader(*m_Shader, core::string("Hidden/TerrainEngine/BillboardTree"));
        // Near and far trees alternate: even indices stand 10 to 39 m along z, odd ones 110 to 139
        // m, with x between 90 and 108 m. Sideways offset included, the near ones stay under 41 m
        // and the far ones under 140 m, clear of the limits of 50, 60 and 150 m used below.
        for (int i = 0; i < 300; ++i)
        {
            AddTree(Vector3f(0.45f + 0.1f * float(i % 10) / 10.0f, 0.0f, (10.0f + float(i / 10)) / 200.0f));
            AddTree(Vector3f(0.45f + 0.1f * float(i % 10) / 10.0f, 0.0f, (110.0f + float(i / 10)) / 200.0f));
        }
        // Tree 600, at 70 m, lies past the mesh distance of 60 m and well short of the far group.
        AddTree(Vector3f(0.5f, 0.0f, 70.0f / 200.0f));
        m_Data->GetTreeDatabase().RefreshPrototypes();
    }
    void TearDown() override
    {
        // The queued billboards are dropped first, while the shader they draw with still exists.
        GetIntermediateRendererListFor(m_Camera).Clear(0);
        // The global slot is emptied before the mapper is destroyed, so that it does not point to
        // a dead object.
        SetGlobalManager(kManagerScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        DestroySingleObject(m_Shader);
        TreeRendererTest::TearDown();
        // The device comes last: the base TearDown still destroys terrain data and prefabs with it
        // installed, and being a member it must leave the slot before the fixture ends.
        SetGfxDevice(nullptr);
    }
    // Takes the scales and colours from AddTreeAt and then replaces the position, which here is
    // given as fractions of the terrain.
    void AddTree(const Vector3f& position)
    {
        AddTreeAt(0.0f);
        m_Data->GetTreeDatabase().GetInstances().back().position = position;
    }
    // What a camera's frame does with the trees: the tree renderer's pass, the culling's node
    // lists, every mesh uploaded as its node is queued, and the draws.
    void Frame(TreeRenderer& renderer)
    {
        IntermediateRendererList& list = GetIntermediateRendererListFor(m_Camera);
        // Without this, the billboards queued in the last frame would stay and be drawn again
        // beside the new ones.
        list.Clear(0);
        renderer.Render(*m_Camera, m_NoLights, 0, 150.0f, 50.0f, 10.0f);
        // Clearing keeps the vectors' capacity, so filling them with the same number of nodes in a
        // later frame takes no new memory.
        m_Nodes.clear();
        m_Bounds.clear();
        renderer.CollectTreeRenderers(m_Nodes, m_Bounds);
        ShaderChannelBindings bindings;
        bindings.channelMask = 0x1B;
        // Both lists are drawn through the same cast, so whatever they hold has to be an
        // IntermediateRenderer.
        auto draw = [&bindings](BaseRenderer* drawn) {
            Mesh* mesh = static_cast<IntermediateRenderer*>(drawn)->GetMesh();
            // A mesh is sent to the device only when its vertices or indices have changed. A still
            // camera therefore uploads nothing as long as the tree renderer leaves its meshes
            // alone.
            if (mesh != nullptr && (mesh->GetStateFlags() & (Mesh::kVerticesChanged | Mesh::kIndicesChanged)) != 0)
                mesh->UploadToDevice();
            drawn->Render(0, bindings);
        };
        // The kept mesh trees come from the collected nodes; the billboards come from the camera's
        // own list, which Render filled.
        for (const SceneNode& node : m_Nodes)
            draw(node.renderer);
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            draw(list.GetNodes()[i].renderer);
    }

    UploadCountingDevice m_Device;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Shader = nullptr;
    // Kept as a member so that Frame need not build an array of its own each time.
    dynamic_array<Light*> m_NoLights{kMemTempAlloc};
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
};

// The near trees are listed for culling as their own kept renderers, on the frame's layer with
// their world bounds; the far leaf is one billboard mesh and the tree between a billboard alone.
TEST_F(TreeRendererFrameTest, NearTreesAreKeptRenderersAndFarOnesBillboards)
{
    TreeRenderer renderer(m_Data->GetTreeDatabase(), Vector3f(0, 0, 0));
    // Layer 3 instead of 0, so that a layer that is not passed on shows up in the nodes and in the
    // layer mask.
    renderer.Render(*m_Camera, m_NoLights, 3, 150.0f, 50.0f, 10.0f);
    renderer.CollectTreeRenderers(m_Nodes, m_Bounds);
    ASSERT_EQ(m_Nodes.size(), 300u);
    ASSERT_EQ(m_Bounds.size(), 300u);
    const auto& instances = m_Data->GetTreeDatabase().GetInstances();
    for (size_t k = 0; k < m_Nodes.size(); ++k)
    {
        auto* tree = static_cast<LegacyTreeInstanceRenderer*>(m_Nodes[k].renderer);
        // The node's renderer names its tree, and looking that tree up has to give the same object
        // back. The check thus needs no particular order of nodes.
        ASSERT_EQ(tree, renderer.GetMeshTreeRenderer(tree->GetInstance()));
        // Mesh trees lie below z = 0.25, or 50 m; the lone tree at 0.35 and the far group from
        // 0.55 on must not be among them.
        EXPECT_LT(instances[size_t(tree->GetInstance())].position.z, 50.0f / 200.0f);
        EXPECT_EQ(m_Nodes[k].layer, 3);
        // The mask has the single bit of the frame's layer: 1 << 3 = 8.
        EXPECT_EQ(tree->GetLayerMask(), 1u << 3);
        EXPECT_EQ(m_Nodes[k].disabled, 0);
        EXPECT_EQ(tree->GetMaterialCount(), 1);
        EXPECT_NE(tree->GetMaterial(0).GetInstanceID(), 0);
        // The prototype's box (centre (0, 2, 0), extents (1, 2, 1)) at the tree's place.
        const Vector3f world(instances[size_t(tree->GetInstance())].position.x * 200.0f, 0.0f,
                             instances[size_t(tree->GetInstance())].position.z * 200.0f);
        // The bounds follow the tree across the ground, while their centre stays 2 m up, as the
        // tree stands at height 0 with scale 1.
        EXPECT_NEAR(m_Bounds[k].m_Center.x, world.x, 1e-3f);
        EXPECT_NEAR(m_Bounds[k].m_Center.y, 2.0f, 1e-4f);
        EXPECT_NEAR(m_Bounds[k].m_Center.z, world.z, 1e-3f);
        EXPECT_EQ(m_Bounds[k].m_Extent, Vector3f(1, 2, 1));
        ASSERT_NE(tree->GetProperties(), nullptr);
        // The sheet with the per-tree values is the very one the renderer draws with, not a copy
        // that could fall behind.
        EXPECT_EQ(tree->GetCustomProperties(), tree->GetProperties());
        // The near trees are all inside the 50 m where the fade begins, so each is drawn in full.
        EXPECT_EQ(SheetFloat(*tree->GetProperties(), "_SquashAmount"), 1.0f);
    }
    // The 300 far trees fit one leaf. The lone tree is not in it, and appears by its index 600,
    // after the 300 pairs.
    ASSERT_EQ(renderer.GetVisibleBillboardNodes().size(), 1u);
    EXPECT_EQ(renderer.GetVisibleBillboardNodes()[0]->trees.size(), 300u);
    EXPECT_EQ(renderer.GetIndividualBillboards(), (std::vector<int32_t>{600}));
    // Two billboard meshes queued for the camera, both with the shared billboard properties.
    const IntermediateRendererList& list = GetIntermediateRendererListFor(m_Camera);
    // One mesh is the far leaf's, the other holds the billboard of the lone tree.
    ASSERT_EQ(list.GetCount(), 2u);
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.GetNodes()[i].renderer->GetCustomProperties(), &renderer.GetBillboardProperties());

    // A tree reload makes the renderers anew at the next frame.
    m_Data->GetTreeDatabase().GetInstances()[0].widthScale = 0.0f;
    // Tree 0 is one of the near trees. Its changed width reaches its renderer through the reload
    // followed by the next Render.
    renderer.ReloadTrees();
    renderer.Render(*m_Camera, m_NoLights, 3, 150.0f, 50.0f, 10.0f);
    m_Nodes.clear();
    m_Bounds.clear();
    renderer.CollectTreeRenderers(m_Nodes, m_Bounds);
    // The tree without width still has its node; it is marked as disabled and not removed, so the
    // count stays 300.
    ASSERT_EQ(m_Nodes.size(), 300u);
    const auto zeroWidth = std::find_if(m_Nodes.begin(), m_Nodes.end(), [](const SceneNode& node) {
        return static_cast<LegacyTreeInstanceRenderer*>(node.renderer)->GetInstance() == 0;
    });
    ASSERT_NE(zeroWidth, m_Nodes.end());
    EXPECT_EQ(zeroWidth->disabled, 1) << "a tree without width is never drawn";
}

// Once the first frames have built what a still camera sees, a further frame allocates nothing
// and sends nothing to the device's buffers, drawing the same renderers.
TEST_F(TreeRendererFrameTest, AStillCameraFrameAllocatesAndUploadsNothing)
{
    TreeRenderer renderer(m_Data->GetTreeDatabase(), Vector3f(0, 0, 0));
    // Two frames run before the measurement, so that renderers, meshes and list capacities are
    // already in place.
    Frame(renderer);
    Frame(renderer);
    ASSERT_EQ(m_Nodes.size(), 300u);
    ASSERT_EQ(GetIntermediateRendererListFor(m_Camera).GetCount(), 2u);
    // The copy allocates too, so it is made before the allocation count is read.
    const std::vector<SceneNode> before = m_Nodes;
    m_Device.uploads = 0;
    // Read directly before the frame. The difference afterwards also shows memory that was taken
    // and given back within the frame, which a comparison of memory in use would miss.
    const uint64_t allocations = GetThreadAllocationCount();
    Frame(renderer);
    EXPECT_EQ(GetThreadAllocationCount() - allocations, 0u);
    EXPECT_EQ(m_Device.uploads, 0);
    ASSERT_EQ(m_Nodes.size(), before.size());
    // The same pointers in the same order show that the renderers were kept and not made again.
    for (size_t k = 0; k < before.size(); ++k)
        EXPECT_EQ(m_Nodes[k].renderer, before[k].renderer);
}
} // namespace

