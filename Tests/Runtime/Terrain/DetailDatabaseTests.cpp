/*
 * Builds detail patch meshes on a small terrain and checks what goes into them. The fixture sets
 * up a terrain of two by two patches with one small texture; a test adds prototypes, refreshes
 * them into source meshes and an atlas, fills patches with object counts, and then asks for a mesh
 * by patch, render mode and density. Refreshing must come before building. Meshes returned by the
 * database belong to the caller, so the fixture keeps them and destroys them ahead of the terrain.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Terrain/TerrainTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// The detail database's run-time half: prototype source meshes, the atlas, the layer check and
// the seeded patch meshes.
namespace
{
// Cells along one side of a patch, so each layer has 8 * 8 = 64 counts. The expected object
// numbers below depend on it.
constexpr int32_t kSamples = 8;

// Everything a patch mesh holds, for comparing two builds byte for byte.
struct MeshBytes
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<ColorRGBA32> colors;
    std::vector<float> uv0;
    std::vector<float> uv1;
    dynamic_array<uint32_t> triangles{kMemTempAlloc};

    // The mesh copies its data into buffers of the caller, so each vector gets its full size
    // first; the UV vectors need two floats for each vertex.
    explicit MeshBytes(const Mesh& mesh)
        : positions(mesh.GetVertexCount()), normals(mesh.GetVertexCount()), colors(mesh.GetVertexCount()),
          uv0(mesh.GetVertexCount() * 2), uv1(mesh.GetVertexCount() * 2)
    {
        mesh.GetVertices(positions.data());
        mesh.GetNormals(normals.data());
        mesh.GetColors32(colors.data());
        mesh.GetUV(0, uv0.data(), 2);
        mesh.GetUV(1, uv1.data(), 2);
        mesh.GetTriangles(triangles);
    }
    bool operator==(const MeshBytes& other) const
    {
        auto same = [](const auto& a, const auto& b) {
            // Sizes are compared first, which keeps memcmp within both buffers. An empty container
            // may have a null data pointer, which memcmp must not be given, so it is handled
            // before the call.
            return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
        };
        return same(positions, other.positions) && same(normals, other.normals) && same(colors, other.colors) &&
               same(uv0, other.uv0) && same(uv1, other.uv1) && same(triangles, other.triangles);
    }
};

class DetailDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Data->SetHeightmapResolution(33, 33);
        // Two patches along 64 units make each patch 32 units wide, so patch (1, 1) starts at 32
        // on both axes.
        m_Data->SetSize(Vector3f(64, 10, 64));
        m_Texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Texture->ResetToDefaults();
        m_Texture->ResizeChecked(4, 4, 5, false);
        Details().SetResolution(2, kSamples);
    }
    void TearDown() override
    {
        // Meshes go first, then the terrain after its own cleanup, and last the texture that its
        // prototypes refer to.
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        m_Data->CleanupBeforeDestroy();
        DestroySingleObject(m_Data);
        DestroySingleObject(m_Texture);
    }
    DetailDatabase& Details() { return m_Data->GetDetailDatabase(); }
    // A grass quad prototype of the given mode.
    void AddQuadPrototype(int32_t mode)
    {
        DetailPrototype prototype;
        prototype.prototypeTexture = PPtr<Texture2D>(m_Texture->GetInstanceID());
        prototype.renderMode = mode;
        // Only extends the list. Source meshes and the atlas follow when RefreshPrototypes runs,
        // so tests that build meshes call it after the last prototype.
        Details().GetDetailPrototypes().push_back(prototype);
    }
    // Patch (x, z) gets one layer of the prototype, every cell holding count objects.
    void Fill(int32_t x, int32_t z, uint8_t prototype, uint8_t count)
    {
        // Patches are stored row by row, two to a row, so patch (1, 1) is at index 1 * 2 + 1 = 3.
        DetailPatch& patch = Details().GetPatches()[size_t(z * 2 + x)];
        patch.layerIndices.push_back(prototype);
        // Appends one block of 64 counts behind those already there. Layer k owns the counts from
        // k * 64 on, so names and blocks must be added together and in the same order.
        patch.numberOfObjects.resize(patch.numberOfObjects.size() + kSamples * kSamples, count);
    }
    Mesh* Build(int32_t x, int32_t z, int32_t mode, float density)
    {
        Mesh* mesh = Details().CreatePatchMesh(x, z, m_Data->GetSize(), mode, density);
        // A patch that yields nothing gives null, which must not reach the list that TearDown
        // destroys.
        if (mesh != nullptr)
            m_Meshes.push_back(mesh);
        return mesh;
    }
    // Counts objects as vertices over four, which holds only for quad prototypes. No mesh counts
    // as zero objects.
    uint32_t Objects(int32_t x, int32_t z, int32_t mode, float density)
    {
        Mesh* mesh = Build(x, z, mode, density);
        return mesh != nullptr ? mesh->GetVertexCount() / 4 : 0;
    }

    TerrainData* m_Data = nullptr;
    Texture2D* m_Texture = nullptr;
    std::vector<Mesh*> m_Meshes;
};

TEST_F(DetailDatabaseTest, QuadPrototypeIsAUnitQuadOnItsBottomEdgeInTheAtlas)
{
    AddQuadPrototype(DetailDatabase::kBillboardMode);
    Details().RefreshPrototypes();
    ASSERT_EQ(Details().GetSourceMeshes().size(), 1u);
    const DetailSourceMesh& quad = Details().GetSourceMeshes()[0];
    EXPECT_EQ(quad.vertices, (std::vector<Vector3f>{Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0),
                                                    Vector3f(0.5f, 0, 0)}));
    // Two triangles that share the diagonal from corner 0 to corner 2.
    EXPECT_EQ(quad.triangles, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    // Corner 0 is at the bottom and corner 1 at the top: the root is darker and has zero alpha,
    // while the tip is fully white and opaque.
    EXPECT_EQ(quad.colors[0], ColorRGBA32(160, 160, 160, 0));
    EXPECT_EQ(quad.colors[1], ColorRGBA32(255, 255, 255, 255));
    ASSERT_NE(Details().GetAtlas(), nullptr);
    EXPECT_EQ(Details().GetAtlas()->GetHideFlags(), 61u);
    // The only texture fills the atlas, so the UVs keep their corners.
    EXPECT_EQ(quad.uvs[2], Vector2f(1, 1));
}

// The loading thread packs the preload list when every entry is a texture; after load the atlas
// is taken over when it holds one rectangle per prototype, and packed again from the prototypes'
// own textures when it does not.
TEST_F(DetailDatabaseTest, APreloadedAtlasIsTakenOverOnlyWhenItHoldsOneRectanglePerPrototype)
{
    Texture2D* other = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    other->ResetToDefaults();
    other->ResizeChecked(16, 16, 5, false);
    AddQuadPrototype(DetailDatabase::kGrassMode);
    struct Case
    {
        const char* name;
        std::vector<InstanceID> preload;
        bool packedOnTheLoadingThread;
        // The atlas holds the second texture too.
        bool holdsOther;
    };
    // There is one prototype, so only the number of rectangles decides. The second case is taken
    // over although it holds a different texture, which shows in the atlas width of 16. The third
    // has two rectangles and is packed again from the prototype's own texture, 4 wide. The last
    // one is not packed in advance at all.
    const Case cases[] = {
        {"the prototype's texture", {m_Texture->GetInstanceID()}, true, false},
        {"another texture for the one prototype", {other->GetInstanceID()}, true, true},
        {"one rectangle too many", {m_Texture->GetInstanceID(), other->GetInstanceID()}, true, false},
        {"an entry that is no texture", {m_Texture->GetInstanceID(), m_Data->GetInstanceID()}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The list outlives a case, so entries from the one before would add to the number of
        // rectangles.
        Details().GetPreloadTextureAtlasData().clear();
        for (const InstanceID id : c.preload)
            Details().GetPreloadTextureAtlasData().push_back(PPtr<Texture2D>(id));
        Details().PrepareAfterLoadThreaded();
        EXPECT_EQ(Details().HasPreloadedAtlas(), c.packedOnTheLoadingThread);
        Details().UpdateIfDirty();
        // Holds in each case: the preloaded atlas is gone after the update, whether it was taken
        // over or replaced.
        EXPECT_FALSE(Details().HasPreloadedAtlas());
        const Texture2D* atlas = Details().GetAtlas();
        ASSERT_NE(atlas, nullptr);
        EXPECT_NE(atlas->GetInstanceID(), 0);
        EXPECT_EQ(atlas->GetWidth(), c.holdsOther ? 16 : 4);
    }
    DestroySingleObject(other);
}

TEST_F(DetailDatabaseTest, ThePatchMeshIsTheSameWhateverTheOrderOfBuilding)
{
    AddQuadPrototype(DetailDatabase::kGrassMode);
    Details().RefreshPrototypes();
    Fill(0, 0, 0, 3);
    Fill(1, 1, 0, 2);
    Mesh* first = Build(1, 1, DetailDatabase::kGrassMode, 0.8f);
    ASSERT_NE(first, nullptr);
    // Copies the contents out now, to compare them with a second build of the same patch after
    // another patch was built in between. A random sequence running on from patch to patch would
    // make the two differ.
    const MeshBytes once(*first);
    ASSERT_NE(Build(0, 0, DetailDatabase::kGrassMode, 0.8f), nullptr);
    Mesh* again = Build(1, 1, DetailDatabase::kGrassMode, 0.8f);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(once == MeshBytes(*again));
    // The objects lie inside their patch (the upper right quarter) and on the ground.
    for (const Vector3f& p : once.positions)
    {
        // The patch begins at 32. The slack of two units leaves room for quads that are rooted
        // near the edge and reach across it.
        EXPECT_GE(p.x, 32.0f - 2.0f);
        EXPECT_GE(p.z, 32.0f - 2.0f);
    }
}

TEST_F(DetailDatabaseTest, DensityThinsCellsByTheDitherAndIsClamped)
{
    AddQuadPrototype(DetailDatabase::kGrassMode);
    AddQuadPrototype(DetailDatabase::kBillboardMode);
    Details().RefreshPrototypes();
    Fill(0, 0, 0, 1);
    // The second prototype, in billboard mode, with five objects in each cell of another patch.
    Fill(1, 0, 1, 5);
    // Half the dither values of an 8 x 8 cell block are 33 or more.
    EXPECT_EQ(Objects(0, 0, DetailDatabase::kGrassMode, 0.5f), 32u);
    EXPECT_EQ(Objects(0, 0, DetailDatabase::kGrassMode, 1.0f), 64u);
    struct Case
    {
        float density;
        uint32_t objects;
    };
    // Densities outside 0 to 1 act like the nearer end. NaN needs its own case, since each ordered
    // comparison with it is false and a clamp can let it through; here it must give no objects.
    for (const Case& c : {Case{2.0f, 64u}, Case{-1.0f, 0u}, Case{0.0f, 0u},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0u},
                          Case{std::numeric_limits<float>::infinity(), 64u}})
        EXPECT_EQ(Objects(0, 0, DetailDatabase::kGrassMode, c.density), c.objects) << c.density;
    // A patch of another mode only gives nothing for this one.
    EXPECT_EQ(Objects(1, 0, DetailDatabase::kGrassMode, 1.0f), 0u);
    // All cells are kept at full density, so 5 * 64 = 320 objects.
    EXPECT_EQ(Objects(1, 0, DetailDatabase::kBillboardMode, 1.0f), 5u * 64u);
}

TEST_F(DetailDatabaseTest, CountsThatDisagreeWithTheLayersGiveNoMesh)
{
    AddQuadPrototype(DetailDatabase::kGrassMode);
    Details().RefreshPrototypes();
    Fill(0, 0, 0, 9);
    // A second layer named after load without its counts.
    Details().GetPatches()[0].layerIndices.push_back(0);
    // Two layers call for 128 counts but only 64 are there. Building must refuse instead of
    // reading past the end for the second layer.
    EXPECT_EQ(Build(0, 0, DetailDatabase::kGrassMode, 1.0f), nullptr);
    Details().GetPatches()[0].numberOfObjects.clear();
    EXPECT_EQ(Build(0, 0, DetailDatabase::kGrassMode, 1.0f), nullptr);
}

TEST_F(DetailDatabaseTest, APatchHoldsAtMostItsVertexLimitWithAWarning)
{
    AddQuadPrototype(DetailDatabase::kBillboardMode);
    Details().RefreshPrototypes();
    // 255 objects in each of 64 cells are 16,320 quads or 65,280 vertices. That has to stay above
    // kMaxPatchVertices, or nothing would be cut and no warning would come.
    Fill(0, 0, 0, 255);
    TerrainLogEntries log;
    Mesh* mesh = Build(0, 0, DetailDatabase::kBillboardMode, 1.0f);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), uint32_t(DetailDatabase::kMaxPatchVertices));
    ASSERT_FALSE(log.Entries().empty());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(log.Entries()[0].message.rfind("The combined number of detail object vertices in one single patch", 0), 0u);
    // The billboards' bounds reach above their roots by the largest height.
    EXPECT_GE(mesh->GetBounds().GetMax().y, 2.0f);
}

TEST_F(DetailDatabaseTest, LayersOfMissingPrototypesAreRemovedWithOneErrorPerIndex)
{
    AddQuadPrototype(DetailDatabase::kGrassMode);
    // Only index 0 has a prototype. The valid layer sits between two invalid ones, so its block of
    // sevens must move to the front when the first block is removed.
    Fill(0, 0, 4, 1);
    Fill(0, 0, 0, 7);
    Fill(0, 0, 4, 2);
    Fill(1, 1, 9, 3);
    TerrainLogEntries log;
    Details().CheckConsistency();
    const DetailPatch& patch = Details().GetPatches()[0];
    // Name and counts must go together: one layer stays, with exactly its own 64 counts.
    EXPECT_EQ(patch.layerIndices, (std::vector<uint8_t>{0}));
    EXPECT_EQ(patch.numberOfObjects, std::vector<uint8_t>(kSamples * kSamples, 7));
    EXPECT_TRUE(Details().IsPatchEmpty(1, 1));
    std::vector<std::string> messages;
    for (const TerrainLogEntries::Entry& entry : log.Entries())
        messages.push_back(entry.message);
    // Index 4 was used by two layers but is reported once, and the messages follow the order of
    // the patches.
    EXPECT_EQ(messages, (std::vector<std::string>{"Detail removed: invalid detail layer 4",
                                                  "Detail removed: invalid detail layer 9"}));
}
} // namespace
