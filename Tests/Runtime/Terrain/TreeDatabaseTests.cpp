/*
 * Builds terrain data in memory, gives it tree prototypes and trees, and checks the records and
 * positions the tree database derives from them. Prototypes are pushed as references to prefabs; a
 * refresh, or the making of a tree renderer, turns them into runtime records, and logged entries
 * tell why a prefab is unusable. The last test writes heights and reads back the trees' own
 * positions. The fixture destroys the terrain data in TearDown, before its prefabs go.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/Vegetation/TreeRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Terrain/TerrainTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The tree records of a terrain asset: prototype records from their prefabs, and trees snapped to
// the ground after a height edit.
namespace
{
class TreeDatabaseTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (TerrainData* data : m_Data)
            DestroySingleObject(data);
        // The list of deliveries is reached through a function and shared between tests, so it is
        // emptied for the next one.
        TerrainDeliveries().clear();
    }
    // The data is noted for TearDown before anything else is done with it, so it is destroyed even
    // when a test stops at a failed assertion. The vector holds pointers, so references returned
    // earlier stay valid as it grows.
    TerrainData& MakeData(const Vector3f& size)
    {
        auto* data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Data.push_back(data);
        data->SetHeightmapResolution(33, 33);
        data->SetSize(size);
        return *data;
    }
    // The fixed name matters: the log messages quote it, and one test compares them word for word.
    GameObject& MakePrefab(const Vector3f& centre, const Vector3f& extents, const std::vector<float>& cutoffs)
    {
        return m_Prefabs.Make("Oak", centre, extents, cutoffs);
    }
    TreePrefabs m_Prefabs;
    std::vector<TerrainData*> m_Data;
};

TEST_F(TreeDatabaseTest, PrototypeRecordsTakeTheirSizesFromTheMeshAndTheirScaleFromThePrefab)
{
    TerrainData& data = MakeData(Vector3f(100, 50, 100));
    GameObject& prefab = MakePrefab(Vector3f(0, 2, 0), Vector3f(1, 2, 3), {0.25f, -1.0f});
    // A scale other than 1 shows which record fields include the prefab's scale and which do not.
    prefab.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.GetPrototypes().push_back(TreePrototype{PPtr<GameObject>(prefab.GetInstanceID()), 0.75f});
    // A prototype without a prefab still gets a record, marked unusable, so that the records keep
    // the same indices as the prototype list.
    trees.GetPrototypes().push_back(TreePrototype{PPtr<GameObject>(0), 1.0f});
    // Entries are gathered only while this object lives, so it has to exist before the refresh.
    TerrainLogEntries log;
    trees.RefreshPrototypes();

    ASSERT_EQ(trees.GetRuntimePrototypes().size(), 2u);
    const TreeDatabase::Prototype& oak = trees.GetRuntimePrototypes()[0];
    EXPECT_EQ(oak.usable, 1);
    // The height comes from the unscaled mesh box, which runs from y = 0 to 4; with the scale it
    // would be 8. The aspect ratio is width over height, 5.7 / 4 = 1.425.
    EXPECT_FLOAT_EQ(oak.treeHeight, 4.0f);
    EXPECT_FLOAT_EQ(oak.treeVisibleHeight, 4.0f);
    EXPECT_FLOAT_EQ(oak.treeWidth, 5.7f);
    EXPECT_FLOAT_EQ(oak.treeAspectRatio, 1.425f);
    // The box does include the prefab's scale of 2: centre (0, 2, 0) becomes (0, 4, 0) and extents
    // (1, 2, 3) become (2, 4, 6).
    EXPECT_EQ(oak.centre, Vector3f(0, 4, 0));
    EXPECT_EQ(oak.extents, Vector3f(2, 4, 6));
    EXPECT_EQ(oak.bendFactor, 0.75f);
    // One value per material, 0.5 divided by its cutoff: 0.5 / 0.25 = 2. The second material has
    // no cutoff and gets 1.
    EXPECT_EQ(oak.halfOverCutoff, (std::vector<float>{2.0f, 1.0f}));
    ASSERT_EQ(oak.materials.size(), 2u);
    ASSERT_NE(oak.materials[0].Get(), nullptr);
    EXPECT_EQ(oak.materials[0]->GetHideFlags(), 61u);
    EXPECT_EQ(trees.GetRuntimePrototypes()[1].usable, 0);
    EXPECT_TRUE(trees.HasUsablePrototype());
    // The entry is searched for among whatever else was logged, and must carry the terrain data's
    // id, the prefab having none to give.
    bool missing = false;
    for (const TerrainLogEntries::Entry& entry : log.Entries())
        missing = missing || (entry.message == "A tree couldn't be loaded because the prefab is missing." &&
                              entry.instanceID == data.GetInstanceID());
    EXPECT_TRUE(missing);

    // The old layout draws every prototype at unit scale.
    trees.SetLegacyScale();
    trees.RefreshPrototypes();
    // The record is fetched anew, as the reference taken above need not survive a refresh. The
    // extents are now those of the mesh, without the factor of 2.
    EXPECT_EQ(trees.GetRuntimePrototypes()[0].extents, Vector3f(1, 2, 3));
}

TEST_F(TreeDatabaseTest, PrefabsWithoutAMeshOrMaterialsAreUnusable)
{
    TerrainData& data = MakeData(Vector3f(100, 50, 100));
    // The two prefabs fail at different steps: the first has no mesh renderer at all, the second
    // has a mesh and a renderer but an empty material list.
    GameObject& bare = m_Prefabs.MakeBare("Bare");
    GameObject& unpainted = MakePrefab(Vector3f(0, 1, 0), Vector3f(1, 1, 1), {});
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.GetPrototypes().push_back(TreePrototype{PPtr<GameObject>(bare.GetInstanceID()), 1.0f});
    trees.GetPrototypes().push_back(TreePrototype{PPtr<GameObject>(unpainted.GetInstanceID()), 1.0f});
    TerrainLogEntries log;
    trees.RefreshPrototypes();
    EXPECT_FALSE(trees.HasUsablePrototype());
    std::vector<std::string> messages;
    for (const TerrainLogEntries::Entry& entry : log.Entries())
        messages.push_back(entry.message);
    // Comparing the whole list fixes the order, that of the prototypes, and allows one message for
    // each prefab and no others.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "The tree Bare couldn't be instanced because the prefab contains no valid mesh renderer.",
                            "The tree Oak couldn't be instanced because it has no material."}));
}

// The objects of one file are all read before any is set up, in the file's order: a terrain data
// listed before its tree prefab reaches its own set-up before the prefab's renderer has its
// materials. Either order gives the same usable record, built when a tree renderer first needs it.
TEST_F(TreeDatabaseTest, PrototypesResolveWhenFirstNeededWhateverTheFileOrder)
{
    for (const bool prefabFirst : {true, false})
    {
        SCOPED_TRACE(prefabFirst ? "prefab before the data" : "data before the prefab");
        TerrainData& data = MakeData(Vector3f(100, 50, 100));
        GameObject& oak = MakePrefab(Vector3f(0, 1, 0), Vector3f(1, 1, 1), {0.25f});
        auto* renderer = oak.QueryComponent<Renderer>();
        // The material is remembered here because setting the count to 0 takes it off the
        // renderer; it is put back after the data's set-up.
        const PPtr<Mirel::Material> material = renderer->GetMaterial(0);
        TreeDatabase& trees = data.GetTreeDatabase();
        trees.GetPrototypes().push_back(TreePrototype{PPtr<GameObject>(oak.GetInstanceID()), 1.0f});
        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0.0f, 0.5f);
        tree.widthScale = tree.heightScale = 1.0f;
        trees.GetInstances().push_back(tree);
        // Emptying the materials reproduces a prefab whose renderer is not yet set up when the
        // terrain data is.
        if (!prefabFirst)
            renderer->SetMaterialCount(0);
        TerrainLogEntries log;
        data.InitializeAfterLoad(0);
        if (!prefabFirst)
        {
            // The slot has to exist before a material can be put in it, so the count is set first.
            renderer->SetMaterialCount(1);
            renderer->SetMaterialAt(material, 0);
        }
        // By now the prefab is complete in both orders. A record settled for good during
        // InitializeAfterLoad would still be unusable in the second round.
        TreeRenderer drawer(trees, Vector3f(0, 0, 0));
        EXPECT_FALSE(drawer.IsEmpty());
        ASSERT_EQ(trees.GetRuntimePrototypes().size(), 1u);
        const TreeDatabase::Prototype& record = trees.GetRuntimePrototypes()[0];
        EXPECT_EQ(record.usable, 1);
        ASSERT_EQ(record.halfOverCutoff.size(), 1u);
        // 0.5 / 0.25 = 2 shows that the record was built from the real material, and not from an
        // empty list.
        EXPECT_FLOAT_EQ(record.halfOverCutoff[0], 2.0f);
        data.CleanupBeforeDestroy();
    }
}

TEST_F(TreeDatabaseTest, HeightEditsPutEveryTreeOnTheNewGround)
{
    TerrainData& data = MakeData(Vector3f(64, 50, 64));
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.GetPrototypes().push_back(TreePrototype{});
    // The trees start at height 0.7, which the slope reaches nowhere, so a tree left where it was
    // fails the check.
    for (float x : {0.1f, 0.5f, 0.9f})
    {
        TreeInstance tree;
        tree.position = Vector3f(x, 0.7f, 0.5f);
        tree.index = 0;
        trees.GetInstances().push_back(tree);
    }
    // A slope rising along x, written over the whole heightmap, though only one corner changes
    // in the second write: every tree follows the ground, edited there or not.
    std::vector<float> heights(33 * 33);
    // Rows run along z, with x the faster index. Heights are fractions of the terrain's height,
    // from 0 at x = 0 to 0.5 at x = 32.
    for (int z = 0; z < 33; ++z)
        for (int x = 0; x < 33; ++x)
            heights[size_t(z * 33 + x)] = float(x) / 32.0f * 0.5f;
    ASSERT_TRUE(data.SetHeights(0, 0, 33, 33, heights.data()));
    // A single sample of height 0, the slope's own value at x = 0, so the ground expected below is
    // still x * 0.5.
    const float one = 0.0f;
    ASSERT_TRUE(data.SetHeights(0, 0, 1, 1, &one));
    // The slope is linear, so a tree between samples also stands at half its x: 0.1 gives 0.05 and
    // 0.9 gives 0.45.
    for (const TreeInstance& tree : trees.GetInstances())
        EXPECT_NEAR(tree.position.y, tree.position.x * 0.5f, 1e-3f) << tree.position.x;

    // No height at all: the trees stand at 0, not at a quotient by zero.
    data.SetSize(Vector3f(64, 0, 64));
    // A world height turned back into a fraction of the terrain's height would here be 0 / 0. The
    // result would not be a number and would fail the comparison with 0.
    ASSERT_TRUE(data.SetHeights(0, 0, 33, 33, heights.data()));
    for (const TreeInstance& tree : trees.GetInstances())
        EXPECT_EQ(tree.position.y, 0.0f) << tree.position.x;
}
} // namespace
