/*
 * Lays out an imposter atlas, builds billboard trees over a small terrain and culls them from
 * chosen camera places, comparing exact numbers. The fixture holds the terrain data, the setting
 * and the output lists; a test adds its trees first, builds the tree from them, and then culls,
 * since the build reads the instance list as it stands. Culling fills the fixture's lists and also
 * leaves sorted meshes on the leaves, which the tests read back as triangle indices. The atlas
 * test installs its own device and graphics capabilities and puts the old capabilities back when
 * it ends.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Vegetation/TreeBillboards.h"
#include "Runtime/Terrain/Vegetation/TreeImposterAtlas.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Runtime/Terrain/TerrainTestEnvironment.h"
#include "Tests/Runtime/Textures/RenderTextureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Tree billboards: the atlas layout and its redraws, the billboard tree's leaves, and the leaf
// meshes with their back-to-front order and their 16-bit indices.
namespace
{
// Radians per degree: 90 * kDegrees is about 1.5708.
constexpr float kDegrees = 3.14159265f / 180.0f;

TEST(TreeBillboardsAtlas, WidthIsTheNearerPowerOfTwoOfThePrototypeSum)
{
    // The pixel widths are 128, 256 and 256: a ratio of 2 gets no more than a ratio of 1. With one
    // extra pixel for each prototype the sum is 643, which is 131 from 512 and 381 from 1024, so
    // the width is 512.
    std::vector<Rectf> rects;
    EXPECT_EQ(TreeImposterAtlas::ComputeLayout({0.5f, 1.0f, 2.0f}, rects), 512);
    ASSERT_EQ(rects.size(), 3u);
    // Each share of the 643 loses two atlas texels, one on either side, so that a neighbour's
    // picture stays out of the rectangle. The second one therefore starts one texel after the
    // first one's share of 128 / 643.
    EXPECT_FLOAT_EQ(rects[0].width, 128.0f / 643.0f - 2.0f / 512.0f);
    EXPECT_FLOAT_EQ(rects[1].width, 256.0f / 643.0f - 2.0f / 512.0f);
    EXPECT_FLOAT_EQ(rects[2].width, 256.0f / 643.0f - 2.0f / 512.0f);
    EXPECT_FLOAT_EQ(rects[1].x, 128.0f / 643.0f + 1.0f / 512.0f);
    // 257 + 127 = 384 lies halfway between 256 and 512: the larger wins.
    EXPECT_EQ(TreeImposterAtlas::ComputeLayout({1.0f, 126.0f / 256.0f}, rects), 512);
    // 19 * 257 + 117 = 5000, whose nearer power of two is 4096; the expected 2048 shows that the
    // width has a ceiling.
    std::vector<float> many(19, 1.0f);
    many.push_back(116.0f / 256.0f);
    EXPECT_EQ(TreeImposterAtlas::ComputeLayout(many, rects), 2048);
}

// A 500 x 500 terrain of one usable tree prototype.
class TreeBillboardsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Data->SetHeightmapResolution(33, 33);
        m_Data->SetSize(Vector3f(500, 50, 500));
        GameObject& pine = m_Prefabs.Make("Pine", Vector3f(0, 4, 0), Vector3f(1, 4, 1), {0.5f});
        Trees().GetPrototypes().push_back(TreePrototype{PPtr<GameObject>(pine.GetInstanceID()), 1.0f});
        // The runtime records come from the prototype list, so the refresh has to follow the push.
        Trees().RefreshPrototypes();
        m_Setting.position = Vector3f(0, 0, 0);
        m_Setting.size = m_Data->GetSize();
        // The setting points at the fixture's vector and not at its contents, so filling the
        // vector afterwards is still seen by the culling.
        m_Setting.rects = &m_Rects;
        m_Rects = {Rectf(0.25f, 0.0f, 0.5f, 1.0f)};
    }
    void TearDown() override
    {
        m_Data->CleanupBeforeDestroy();
        DestroySingleObject(m_Data);
    }
    TreeDatabase& Trees() { return m_Data->GetTreeDatabase(); }
    // The position is a fraction of the terrain's size: x = 0.5 stands at 250 m. The tree goes
    // straight into the instance list, so a billboard tree built earlier does not contain it.
    void AddTree(float x, float z)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, 0.0f, z);
        tree.widthScale = 1.0f;
        tree.heightScale = 1.0f;
        tree.color = ColorRGBA32(255, 255, 255, 255);
        tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        Trees().GetInstances().push_back(tree);
    }
    // Every plane passes everything.
    void Cull(TreeBillboardNode* root, const Vector3f& camera, float meshDistance, float treeDistance)
    {
        for (Plane& plane : m_Planes)
        {
            // With an upward normal and this distance, a point's signed distance is its height
            // plus 1e9, which is positive for anything on the terrain.
            plane.normal = Vector3f(0, 1, 0);
            plane.distance = 1e9f;
        }
        // The lists are emptied first, so that after a second cull they hold that pass's results
        // alone.
        m_Nodes.clear();
        m_Individual.clear();
        m_MeshTrees.clear();
        TreeBillboardCull cull;
        cull.planes = m_Planes;
        cull.camera = camera;
        // The culling takes squared distances; callers of this helper give metres.
        cull.meshDistanceSqr = meshDistance * meshDistance;
        cull.treeDistanceSqr = treeDistance * treeDistance;
        cull.visibleNodes = &m_Nodes;
        cull.individual = &m_Individual;
        cull.meshTrees = &m_MeshTrees;
        CullBillboardTree(root, cull, m_Setting);
    }
    // Gathers the leaves from left to right. A node without a left child counts as a leaf, and an
    // inner node must have both children, as the right one is followed unchecked. The root must
    // not be null.
    static void Leaves(const TreeBillboardNode* node, std::vector<const TreeBillboardNode*>& out)
    {
        if (node->left == nullptr)
        {
            out.push_back(node);
            return;
        }
        Leaves(node->left, out);
        Leaves(node->right, out);
    }

    // As a member it is destroyed after TearDown has run, so the prefab outlives the terrain data
    // that refers to it.
    TreePrefabs m_Prefabs;
    TerrainData* m_Data = nullptr;
    std::vector<Rectf> m_Rects;
    TreeBillboardSetting m_Setting;
    Plane m_Planes[6];
    std::vector<TreeBillboardNode*> m_Nodes;
    std::vector<int32_t> m_Individual;
    std::vector<int32_t> m_MeshTrees;
};

TEST_F(TreeBillboardsTest, TreesSplitAlongTheirLongerSpreadIntoLeavesOfAtMost500)
{
    // The trees share one x and run from z = 0.1 to just under 0.9, so only a split along z can
    // part them. One split of 1200 leaves a side with at least 600, still over 500, so a side has
    // to be split again.
    for (int i = 0; i < 1200; ++i)
        AddTree(0.5f, 0.1f + 0.8f * float(i) / 1200.0f);
    std::unique_ptr<TreeBillboardNode> spread(BuildBillboardTree(Trees(), Vector3f(0, 0, 0), m_Data->GetSize(), 500));
    ASSERT_NE(spread, nullptr);
    EXPECT_EQ(spread->splitNormal, Vector3f(0, 0, 1));
    std::vector<const TreeBillboardNode*> leaves;
    Leaves(spread.get(), leaves);
    // The total catches a tree that falls out at a split, or one that lands in two leaves.
    size_t total = 0;
    for (const TreeBillboardNode* leaf : leaves)
    {
        EXPECT_LE(leaf->trees.size(), 500u);
        total += leaf->trees.size();
    }
    EXPECT_EQ(total, 1200u);

    // Trees on one spot stay together, however many.
    Trees().GetInstances().clear();
    // No plane can part trees without any spread, so the limit of 500 has to give way and the root
    // stays a leaf.
    for (int i = 0; i < 1200; ++i)
        AddTree(0.3f, 0.3f);
    std::unique_ptr<TreeBillboardNode> spot(BuildBillboardTree(Trees(), Vector3f(0, 0, 0), m_Data->GetSize(), 500));
    EXPECT_EQ(spot->left, nullptr);
    EXPECT_EQ(spot->trees.size(), 1200u);
}

TEST_F(TreeBillboardsTest, AFarLeafIsSortedBackToFrontForTheCameraCell)
{
    // Trees 0, 1 and 2 stand at 250, 150 and 350 m along z. Vertices keep this order, four to a
    // tree, so their quads begin at vertices 0, 4 and 8.
    for (float z : {0.5f, 0.3f, 0.7f})
        AddTree(0.5f, z);
    std::unique_ptr<TreeBillboardNode> root(BuildBillboardTree(Trees(), Vector3f(0, 0, 0), m_Data->GetSize(), 500));
    // From the south (cell 7) the farthest tree, at the largest z, comes first.
    Cull(root.get(), Vector3f(250, 2, -200), 10.0f, 5000.0f);
    ASSERT_EQ(m_Nodes.size(), 1u);
    ASSERT_EQ(root->meshes.size(), 1u);
    EXPECT_EQ(root->sortCell, 7);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    root->meshes[0].Get()->GetTriangles(indices);
    // Three quads of six indices; entries 0, 6 and 12 name the first vertex of each quad in
    // drawing order. From z = -200 the trees are 450, 350 and 550 m away, so the order is tree 2,
    // tree 0, tree 1: vertices 8, 0, 4.
    ASSERT_EQ(indices.size(), 18u);
    EXPECT_EQ(std::vector<uint32_t>({indices[0], indices[6], indices[12]}), (std::vector<uint32_t>{8, 0, 4}));
    EXPECT_STREQ(root->meshes[0]->GetName(), "tree billboard");
    // From the north (cell 1) the same mesh is re-sorted: the smallest z first.
    Mesh* mesh = root->meshes[0].Get();
    Cull(root.get(), Vector3f(250, 2, 700), 10.0f, 5000.0f);
    EXPECT_EQ(root->sortCell, 1);
    ASSERT_EQ(root->meshes.size(), 1u);
    // The new order goes into the mesh that is already there. From z = 700 the distances are 450,
    // 550 and 350 m, which turns the sequence into 4, 0, 8.
    ASSERT_EQ(root->meshes[0].Get(), mesh);
    root->meshes[0].Get()->GetTriangles(indices);
    EXPECT_EQ(std::vector<uint32_t>({indices[0], indices[6], indices[12]}), (std::vector<uint32_t>{4, 0, 8}));
}

TEST_F(TreeBillboardsTest, ALeafOfMoreTreesThanSixteenBitIndicesReachSplitsItsMesh)
{
    // Trees on one spot cannot be split into leaves, so one leaf holds a tree more than a mesh can
    // take and needs a second mesh.
    for (int i = 0; i < kMaxTreesPerBillboardMesh + 1; ++i)
        AddTree(0.8f, 0.8f);
    std::unique_ptr<TreeBillboardNode> root(BuildBillboardTree(Trees(), Vector3f(0, 0, 0), m_Data->GetSize(), 500));
    Cull(root.get(), Vector3f(0, 2, 0), 10.0f, 5000.0f);
    ASSERT_EQ(m_Nodes.size(), 1u);
    size_t quads = 0;
    for (const KeptObject<Mesh>& kept : root->meshes)
    {
        Mesh* mesh = kept.Get();
        ASSERT_NE(mesh, nullptr);
        dynamic_array<uint32_t> indices(kMemTempAlloc);
        mesh->GetTriangles(indices);
        // Indices count from the start of their own mesh, so the largest one is its last vertex.
        // Indices running on from the mesh before would exceed this mesh's vertex count.
        uint32_t largest = 0;
        for (uint32_t index : indices)
            largest = std::max(largest, index);
        EXPECT_EQ(largest + 1, mesh->GetVertexCount());
        quads += indices.size() / 6;
    }
    EXPECT_EQ(quads, size_t(kMaxTreesPerBillboardMesh + 1));
}

TEST_F(TreeBillboardsTest, NearLeavesGiveMeshTreesAndIndividualBillboardsWithTheirDistances)
{
    // Seen from z = 0 the trees are 50, 150 and 450 m away. With limits of 100 and 300 m the first
    // becomes a mesh, the second a billboard of its own, and the third appears in neither list.
    AddTree(0.5f, 0.1f);
    AddTree(0.5f, 0.3f);
    AddTree(0.5f, 0.9f);
    std::unique_ptr<TreeBillboardNode> root(BuildBillboardTree(Trees(), Vector3f(0, 0, 0), m_Data->GetSize(), 500));
    Cull(root.get(), Vector3f(250, 2, 0), 100.0f, 300.0f);
    EXPECT_TRUE(m_Nodes.empty());
    EXPECT_EQ(m_MeshTrees, (std::vector<int32_t>{0}));
    EXPECT_EQ(m_Individual, (std::vector<int32_t>{1}));
    // The stored distance is squared and measured in the ground plane: the camera's height of 2 m
    // would make it 22504 instead of 22500.
    EXPECT_FLOAT_EQ(Trees().GetInstances()[1].distance, 150.0f * 150.0f);
}

TEST_F(TreeBillboardsTest, TheAtlasRedrawsOnTurnsAndOnceIntoTheMipMappedTextureAfter16CalmUpdates)
{
    // A device that renders to textures, so the atlas's surfaces exist after its first draw.
    struct RenderingDevice
    {
        // The capabilities are global, so they are copied before the changes and put back in the
        // destructor.
        RenderingDevice() : saved(GetGraphicsCaps())
        {
            GraphicsCapabilities& caps = GetGraphicsCaps();
            caps.supportsRenderTextures = true;
            caps.maxRenderTextureSize = 4096;
            caps.npotSupportRT = kNPOTFull;
            caps.hasMipMappedRenderTextures = true;
            for (bool& supported : caps.renderTextureFormatSupport)
                supported = true;
            SetGfxDevice(&device);
        }
        ~RenderingDevice()
        {
            // The device is a member of this struct, so it is taken out of use before it is
            // destroyed.
            SetGfxDevice(nullptr);
            GetGraphicsCaps() = saved;
        }
        GraphicsCapabilities saved;
        RenderTextureDevice device;
    } rendering;
    // Declared after the device, the atlas is destroyed first, while the device is still
    // installed.
    TreeImposterAtlas atlas(Trees());
    const auto view = [](float pitch, float yaw) {
        return EulerToQuaternion(Vector3f(pitch * kDegrees, yaw * kDegrees, 0.0f), kRotationOrderZXY);
    };
    atlas.Update(view(10, 0));
    ASSERT_TRUE(atlas.GetCurrentTexture()->IsCreated());
    EXPECT_TRUE(atlas.Update(view(10, 5)));
    EXPECT_FALSE(atlas.IsUsingMipMappedTexture());
    const uint32_t afterTurn = atlas.GetRedrawCount();
    // The update with i = 3 turns the view by 0.05 degrees. That neither redraws the atlas nor
    // starts the count of calm updates again, or the seventeenth update below would not redraw.
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(atlas.Update(view(10, 5.0f + (i == 3 ? 0.05f : 0.0f))));
    EXPECT_EQ(atlas.GetRedrawCount(), afterTurn);
    EXPECT_TRUE(atlas.Update(view(10, 5)));
    EXPECT_TRUE(atlas.IsUsingMipMappedTexture());
    EXPECT_EQ(atlas.GetRedrawCount(), afterTurn + 1);
    // The mip-mapped picture is drawn once; further calm updates leave it as it is.
    EXPECT_FALSE(atlas.Update(view(10, 5)));
    EXPECT_EQ(atlas.GetRedrawCount(), afterTurn + 1);

    struct Case
    {
        float pitch;
        float squash;
    };
    // The two values follow different curves: at 65 degrees squash is 0.5 while a is 1 - cos(65) =
    // 0.577, and they meet at 1 when looking straight down.
    for (const Case& c : {Case{30, 0.1f}, Case{65, 0.5f}, Case{90, 1.0f}})
    {
        atlas.Update(view(c.pitch, 5));
        float a = 0.0f;
        float squash = 0.0f;
        atlas.GetSquash(a, squash);
        EXPECT_NEAR(squash, c.squash, 1e-4f) << c.pitch;
        EXPECT_NEAR(a, 1.0f - std::cos(c.pitch * kDegrees), 1e-4f) << c.pitch;
    }
}
} // namespace
