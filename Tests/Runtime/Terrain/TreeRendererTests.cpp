#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Vegetation/TreeRenderer.h"
#include "Runtime/Transform/Transform.h"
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
        float D, B, F;
        float S, C, M;
    };
    for (const Case& c : {Case{100, 50, 10, 50, 10, 60}, Case{100, 200, 10, 100, 0, 100}, Case{100, 50, -5, 50, 0, 50},
                          Case{100, 50, 0, 50, 0, 50}, Case{100, 95, 10, 95, 5, 100}})
    {
        const TreeDistances d = ComputeTreeDistances(c.D, c.B, c.F);
        EXPECT_EQ(d.billboardStart, c.S) << c.D << " " << c.B << " " << c.F;
        EXPECT_EQ(d.crossFade, c.C) << c.D << " " << c.B << " " << c.F;
        EXPECT_EQ(d.meshDistance, c.M) << c.D << " " << c.B << " " << c.F;
    }
    const TreeDistances d = ComputeTreeDistances(100, 50, 10);
    EXPECT_FLOAT_EQ(ComputeTreeFade(d, 55.0f), 0.5f);
    EXPECT_EQ(ComputeTreeFade(d, 45.0f), 1.0f);
    EXPECT_EQ(ComputeTreeFade(d, 60.0f), 0.0f);
    EXPECT_EQ(ComputeTreeFade(ComputeTreeDistances(100, 200, 10), 99.0f), 1.0f);
}

TEST(TreeRendererValues, TintScaleSquashAndNoWindGiveAnUnbentTree)
{
    TreeInstance tree;
    tree.widthScale = 2.0f;
    tree.heightScale = 3.0f;
    tree.color = ColorRGBA32(255, 128, 0, 255);
    tree.lightmapColor = ColorRGBA32(255, 255, 255, 127);
    TreeDatabase::Prototype record;
    record.scale = Vector3f(1, 2, 1);
    record.treeWidth = 4.0f;
    record.bendFactor = 1.0f;
    const MeshTreeValues values =
        ComputeMeshTreeValues(tree, record, Vector3f(10, 0, 20), 0.5f, Vector3f(0, 0, 1), 0.1f, Vector4f(0, 0, 0, 0), 3.0f);
    EXPECT_EQ(values.color.r, 1.0f);
    EXPECT_EQ(values.color.g, 128.0f / 255.0f);
    EXPECT_EQ(values.color.b, 0.0f);
    EXPECT_EQ(values.color.a, 127.0f / 255.0f);
    EXPECT_EQ(values.scale, Vector4f(2, 6, 2, 1));
    EXPECT_FLOAT_EQ(values.squashPlane.w, 4.0f * 2.0f * 0.5f * 0.1f);
    EXPECT_FLOAT_EQ(values.squashAmount, 0.52f);
    EXPECT_EQ(values.wind, Vector4f(0, 0, 0, 0));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(values.bend.Get(r, c), r == c ? 1.0f : 0.0f, 1e-6f) << r << c;

    // Wind of strength 2 along +x leans the tree's up axis 14 degrees downwind, about the z axis.
    const MeshTreeValues windy =
        ComputeMeshTreeValues(tree, record, Vector3f(10, 0, 20), 1.0f, Vector3f(0, 0, 1), 0.1f, Vector4f(2, 0, 0, 0), 3.0f);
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
        m_Data->GetTreeDatabase().GetPrototypes().push_back(TreePrototype{PPtr<GameObject>(oak.GetInstanceID()), 1.0f});
        m_CameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Camera = m_CameraObject->QueryComponent<Camera>();
        m_Camera->SetFarClipPlane(1000.0f);
        m_CameraObject->GetTransform().SetPosition(Vector3f(100, 2, 0));
    }
    void TearDown() override
    {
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
        tree.position = Vector3f(0.5f, 0.0f, metres / 200.0f);
        tree.widthScale = 1.0f;
        tree.heightScale = 1.0f;
        tree.color = ColorRGBA32(255, 255, 255, 255);
        tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        m_Data->GetTreeDatabase().GetInstances().push_back(tree);
    }
    Light* AddLight(const ColorRGBAf& color)
    {
        GameObject& object = CreateGameObject("Sun", "Transform", "Light", nullptr);
        m_Lights.push_back(&object);
        Light* light = object.QueryComponent<Light>();
        light->SetColor(color);
        light->SetIntensity(1.0f);
        return light;
    }

    TreePrefabs m_Prefabs;
    TerrainData* m_Data = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<GameObject*> m_Lights;
};

float SheetFloat(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyFloat, FastPropertyName(name).index);
    return index >= 0 ? sheet.GetFloat(index) : -1.0f;
}

ShaderVector4 SheetVector(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyVector, FastPropertyName(name).index);
    return index >= 0 ? sheet.GetVector(index) : ShaderVector4{-1, -1, -1, -1};
}

TEST_F(TreeRendererTest, NearTreesAreMeshesFadingIntoBillboardsAndTheFarthestAreNotDrawn)
{
    for (float metres : {45.0f, 55.0f, 80.0f, 100.0f, 150.0f})
        AddTreeAt(metres);
    m_Data->GetTreeDatabase().RefreshPrototypes();
    TreeRenderer renderer(m_Data->GetTreeDatabase(), Vector3f(0, 0, 0));
    ASSERT_FALSE(renderer.IsEmpty());
    ASSERT_NE(renderer.GetImposters(), nullptr);
    Light* sun = AddLight(ColorRGBAf(1, 0.5f, 0.25f, 1));
    Light* moon = AddLight(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    ShaderPropertySheet& globals = GetGlobalShaderPassContext().properties;
    const float stale[4] = {7, 7, 7, 7};
    globals.SetVector(FastPropertyName("_TerrainTreeLightDirections2").index, stale, false);
    dynamic_array<Light*> lights(kMemTempAlloc);
    lights.push_back(sun);
    lights.push_back(moon);

    renderer.Render(*m_Camera, lights, 0, 100.0f, 50.0f, 10.0f);
    std::vector<int32_t> meshes = renderer.GetVisibleMeshTrees();
    std::sort(meshes.begin(), meshes.end());
    EXPECT_EQ(meshes, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(renderer.GetIndividualBillboards(), (std::vector<int32_t>{2}));
    const ShaderPropertySheet* fading = renderer.GetMeshTreeProperties(1);
    ASSERT_NE(fading, nullptr);
    EXPECT_NEAR(SheetFloat(*fading, "_SquashAmount"), 0.52f, 1e-5f);
    EXPECT_EQ(SheetFloat(*renderer.GetMeshTreeProperties(0), "_SquashAmount"), 1.0f);
    EXPECT_EQ(SheetVector(*fading, "_Wind").x, 0.0f);
    EXPECT_EQ(SheetVector(renderer.GetBillboardProperties(), "_TreeBillboardDistances").x, 100.0f * 100.0f);

    EXPECT_EQ(SheetVector(globals, "_TerrainTreeLightColors0").y, 0.5f);
    EXPECT_EQ(SheetVector(globals, "_TerrainTreeLightColors1").x, 0.5f);
    EXPECT_EQ(SheetVector(globals, "_TerrainTreeLightColors2").x, 0.0f);
    EXPECT_EQ(SheetVector(globals, "_TerrainTreeLightColors3").w, 0.0f);
    EXPECT_EQ(SheetVector(globals, "_TerrainTreeLightDirections2").x, 7.0f);
}

TEST_F(TreeRendererTest, TreesOfUnusablePrototypesDrawNothingAndMakeNoAtlas)
{
    m_Data->GetTreeDatabase().GetPrototypes()[0].prefab = PPtr<GameObject>(0);
    AddTreeAt(30.0f);
    TerrainLogEntries log;
    m_Data->GetTreeDatabase().RefreshPrototypes();
    TreeRenderer renderer(m_Data->GetTreeDatabase(), Vector3f(0, 0, 0));
    EXPECT_TRUE(renderer.IsEmpty());
    EXPECT_EQ(renderer.GetImposters(), nullptr);
    renderer.Render(*m_Camera, dynamic_array<Light*>(kMemTempAlloc), 0, 100.0f, 50.0f, 10.0f);
    EXPECT_TRUE(renderer.GetVisibleMeshTrees().empty());
}
} // namespace
