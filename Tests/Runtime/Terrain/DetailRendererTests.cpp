/*
 * These tests drive a detail renderer with a real terrain data object and camera, and read its
 * table of grass patches after each render. The fixture fills every patch with grass, so whether a
 * patch is present depends on camera position, draw distance and the collect flag, not on empty
 * cells. Each test moves the one shared camera and renders again with the same renderer, so later
 * expectations depend on what earlier renders left in the table.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Vegetation/DetailRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <vector>

// The detail renderer: the patch window around the camera, kept and released patch meshes.
namespace
{
// A 400 x 400 terrain of 4 x 4 detail patches, each holding grass in every cell.
class DetailRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Data->SetHeightmapResolution(33, 33);
        m_Data->SetSize(Vector3f(400, 10, 400));
        m_Texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Texture->ResetToDefaults();
        m_Texture->ResizeChecked(4, 4, 5, false);
        DetailDatabase& details = m_Data->GetDetailDatabase();
        DetailPrototype grass;
        grass.prototypeTexture = PPtr<Texture2D>(m_Texture->GetInstanceID());
        details.GetDetailPrototypes().push_back(grass);
        // The resolution has to be set before the loop below, which fills the 16 patches that
        // exist afterwards.
        details.SetResolution(4, 4);
        for (DetailPatch& patch : details.GetPatches())
        {
            // Index 0 is the only prototype, and the 16 counts give each of the patch's 4 x 4
            // cells one object.
            patch.layerIndices = {0};
            patch.numberOfObjects.assign(16, 1);
        }
        m_CameraObject = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Camera = m_CameraObject->QueryComponent<Camera>();
        // The terrain's diagonal is about 566, so for a camera standing on it the far plane cuts
        // nothing off and the distance passed to Render decides.
        m_Camera->SetFarClipPlane(2000.0f);
    }
    void TearDown() override
    {
        // The renderer list is looked up through the camera, so it has to be cleared while the
        // camera still exists.
        GetIntermediateRendererListFor(m_Camera).Clear(0);
        DestroyObjectHighLevel(m_CameraObject);
        m_Data->CleanupBeforeDestroy();
        DestroySingleObject(m_Data);
        DestroySingleObject(m_Texture);
    }
    // Looking north from the position.
    void Render(DetailRenderer& renderer, const Vector3f& at, bool collect = true, float distance = 80.0f)
    {
        m_CameraObject->GetTransform().SetPosition(at);
        renderer.Render(*m_Camera, 0, collect, distance, 1.0f);
    }
    // Keys come out in the table's iteration order, and the tests compare them with ascending
    // lists.
    static std::vector<int32_t> Keys(const DetailRenderer& renderer, bool visibleOnly)
    {
        std::vector<int32_t> keys;
        for (const auto& entry : renderer.GetPatches(DetailDatabase::kGrassMode))
            if (!visibleOnly || entry.second.visible)
                keys.push_back(entry.first);
        return keys;
    }

    TerrainData* m_Data = nullptr;
    Texture2D* m_Texture = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
};

TEST_F(DetailRendererTest, PatchesNearTheCameraAreBuiltAndReleasedWhenLeftBehind)
{
    DetailRenderer renderer(m_Data->GetInstanceID(), Vector3f(0, 0, 0));
    // The window covers indices 0 to 2 on both axes. With 4 patches to a row, the keys are 0 to 2,
    // 4 to 6 and 8 to 10.
    Render(renderer, Vector3f(10, 2, 10));
    // Patches of 100 m: the window reaches two patches past the camera's nearest corner.
    EXPECT_EQ(Keys(renderer, false), (std::vector<int32_t>{0, 1, 2, 4, 5, 6, 8, 9, 10}));
    const std::vector<int32_t> visible = Keys(renderer, true);
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible[0], 0);
    const Mesh* first = renderer.GetPatches(DetailDatabase::kGrassMode).at(0).mesh.Get();
    ASSERT_NE(first, nullptr);
    // The count is copied because the next render drops this patch, so the mesh pointer must not
    // be used after it.
    const uint32_t vertices = first->GetVertexCount();

    // Far in the opposite corner the first patch leaves the window and loses its mesh.
    Render(renderer, Vector3f(390, 2, 390));
    EXPECT_EQ(renderer.GetPatches(DetailDatabase::kGrassMode).count(0), 0u);
    Render(renderer, Vector3f(10, 2, 10));
    ASSERT_EQ(renderer.GetPatches(DetailDatabase::kGrassMode).count(0), 1u);
    EXPECT_EQ(renderer.GetPatches(DetailDatabase::kGrassMode).at(0).mesh->GetVertexCount(), vertices);
}

TEST_F(DetailRendererTest, ACameraFarOutsideSeesOnlyBorderPatchesCulledByDistance)
{
    DetailRenderer renderer(m_Data->GetInstanceID(), Vector3f(0, 0, 0));
    // The window is clamped to the terrain: the nearest corner patch stays in the table although
    // it is far beyond the distance of 80, so it is built but not visible.
    Render(renderer, Vector3f(-5000, 2, -5000));
    EXPECT_EQ(Keys(renderer, false), (std::vector<int32_t>{0}));
    EXPECT_TRUE(Keys(renderer, true).empty());
    // Without collecting, every patch is built and kept.
    Render(renderer, Vector3f(-5000, 2, -5000), false);
    // The camera has not moved, so the growth from 1 patch to all 4 x 4 comes from the collect
    // flag alone.
    EXPECT_EQ(Keys(renderer, false).size(), 16u);
}
} // namespace
