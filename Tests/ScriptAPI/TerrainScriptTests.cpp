#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "ScriptAPI/Terrain/Terrain.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

// The script terrain and terrain data over the terrain module: the asset behind a terrain, the
// sizes, reading heights and the checks of writing them.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using SR::Ref;
using script_api_test::Raised;
using HeightArray = Script::TerrainData::HeightArray;

constexpr int32_t kSide = 513;
constexpr const char* kOutOfBounds = "Trying to access out-of-bounds terrain height information.";

// The stored sample at (x, y): the heights are 16-bit samples of the range [0, 1].
float Sample(int32_t x, int32_t y)
{
    return float((x + 61 * y) % 32767) / 32766.0f;
}

// A 513 x 513 heightmap of those samples, on a terrain component.
class ScriptTerrainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Data->SetHeightmapResolution(kSide, kSide);
        m_Data->SetSize(Vector3f(200.0f, 60.0f, 300.0f));
        Ref<HeightArray> heights = HeightArray::New(kSide, kSide);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                (*heights)(y, x) = Sample(x, y);
        Data()->SetHeights(0, 0, heights);
        m_Object = &CreateGameObject("Ground", "Transform", "Terrain", nullptr);
        m_Object->QueryComponent<Terrain>()->SetTerrainData(m_Data);
    }
    void TearDown() override
    {
        DestroyObjectHighLevel(m_Object);
        DestroySingleObject(m_Data);
    }

    Ref<Script::TerrainData> Data() { return Ref<Script::TerrainData>::FromObject(ObjectToScriptingObject(m_Data)); }
    Ref<Script::Terrain> TerrainTwin()
    {
        return Ref<Script::Terrain>::FromObject(ObjectToScriptingObject(m_Object->QueryComponent<Terrain>()));
    }

    LogCapture m_Log;
    TerrainData* m_Data = nullptr;
    GameObject* m_Object = nullptr;
};

TEST_F(ScriptTerrainTest, TheTerrainsDataAnswersItsSizesAndHeights)
{
    Ref<Script::TerrainData> data = TerrainTwin()->get_terrainData();
    ASSERT_EQ(data.Get(), Data().Get());
    EXPECT_EQ(data->get_heightmapWidth(), kSide);
    EXPECT_EQ(data->get_heightmapHeight(), kSide);
    const Script::Vector3 size = data->get_size();
    EXPECT_EQ(size.x, 200.0f);
    EXPECT_EQ(size.y, 60.0f);
    EXPECT_EQ(size.z, 300.0f);

    // The whole heightmap, rows along y.
    Ref<HeightArray> all = data->GetHeights(0, 0, kSide, kSide);
    ASSERT_EQ(all->GetLength(0), kSide);
    ASSERT_EQ(all->GetLength(1), kSide);
    EXPECT_FLOAT_EQ((*all)(512, 3), Sample(3, 512));
    // A part: [height, width] from its base.
    Ref<HeightArray> part = data->GetHeights(10, 20, 3, 2);
    ASSERT_EQ(part->GetLength(0), 2);
    ASSERT_EQ(part->GetLength(1), 3);
    EXPECT_FLOAT_EQ((*part)(1, 2), Sample(12, 21));
    EXPECT_EQ(data->GetHeights(513, 513, 0, 0)->GetLength(0), 0);

    // The class's limits, filled by its first use.
    EXPECT_EQ(int32_t(Script::TerrainData::maximumResolution), 34816);
    EXPECT_EQ(int32_t(Script::TerrainData::minimumDetailResolutionPerPatch), 8);
    EXPECT_EQ(int32_t(Script::TerrainData::maximumDetailResolutionPerPatch), 1000);
    EXPECT_EQ(int32_t(Script::TerrainData::maximumDetailPatchCount), 10000);
    EXPECT_EQ(int32_t(Script::TerrainData::minimumAlphamapResolution), 16);
    EXPECT_EQ(int32_t(Script::TerrainData::maximumAlphamapResolution), 2048);
    EXPECT_EQ(int32_t(Script::TerrainData::minimumBaseMapResolution), 16);
    EXPECT_EQ(int32_t(Script::TerrainData::maximumBaseMapResolution), 2048);

    // A terrain without data gives null; a destroyed receiver raises.
    m_Object->QueryComponent<Terrain>()->SetTerrainData(nullptr);
    EXPECT_TRUE(TerrainTwin()->get_terrainData().IsNull());
    EXPECT_EQ(m_Log.Text(), "");
}

TEST_F(ScriptTerrainTest, ReadingOutsideTheHeightmapRaises)
{
    struct Case
    {
        int32_t xBase, yBase, width, height;
    };
    const Case cases[] = {
        {0, 0, 514, 1}, {0, 0, 1, 514}, {-1, 0, 1, 1}, {0, -1, 1, 1}, {0, 0, -1, 1},
        {512, 0, 2, 1}, {1, 0, INT32_MAX, 1}, {INT32_MAX, INT32_MAX, 1, 1},
    };
    Ref<Script::TerrainData> data = Data();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.xBase << "," << c.yBase << " " << c.width << "x" << c.height);
        const auto raised = Raised([&] { data->GetHeights(c.xBase, c.yBase, c.width, c.height); });
        EXPECT_EQ(raised.first, "ArgumentException");
        EXPECT_EQ(raised.second, kOutOfBounds);
    }
}

// The rectangle is checked in 64 bits against the heightmap before anything is written; the
// message names the far corner and the heightmap's size, in that order.
TEST_F(ScriptTerrainTest, WritingChecksTheRectangleAndWritesNothingOutsideIt)
{
    struct Case
    {
        const char* name;
        int32_t xBase, yBase, rows, columns;
        const char* message; // null: written
    };
    const Case cases[] = {
        {"the whole map", 0, 0, kSide, kSide, nullptr},
        {"one column too far", 1, 0, kSide, kSide,
         "The heights reach column 514 and row 513, outside the heightmap of 513 x 513 samples."},
        {"a negative base with an end inside", -1, 0, 1, 2,
         "The heights reach column 1 and row 1, outside the heightmap of 513 x 513 samples."},
        {"a negative row", 3, -1, 1, 1,
         "The heights reach column 4 and row 0, outside the heightmap of 513 x 513 samples."},
        {"one row too far", 0, 10, 504, 1,
         "The heights reach column 1 and row 514, outside the heightmap of 513 x 513 samples."},
        {"a base whose 32-bit sum wraps", INT32_MAX - 1, 0, 1, 3,
         "The heights reach column 2147483649 and row 1, outside the heightmap of 513 x 513 samples."},
        {"an empty array", 0, 0, 0, 0, nullptr},
        {"a corner sample", 512, 512, 1, 1, nullptr},
    };
    Ref<Script::TerrainData> data = Data();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<HeightArray> heights = HeightArray::New(c.rows, c.columns);
        for (int32_t y = 0; y < c.rows; ++y)
            for (int32_t x = 0; x < c.columns; ++x)
                (*heights)(y, x) = float(1 + x + y) / 32766.0f;
        std::vector<float> before(size_t(kSide) * kSide);
        ASSERT_TRUE(m_Data->GetHeights(0, 0, kSide, kSide, before.data()));
        const auto raised = Raised([&] { data->SetHeights(c.xBase, c.yBase, heights); });
        if (c.message == nullptr)
        {
            EXPECT_EQ(raised.first, "<nothing raised>");
            if (c.rows > 0)
            {
                EXPECT_FLOAT_EQ(m_Data->GetHeight(c.xBase + c.columns - 1, c.yBase + c.rows - 1),
                                float(1 + c.columns - 1 + c.rows - 1) / 32766.0f);
            }
        }
        else
        {
            EXPECT_EQ(raised.first, "ArgumentException");
            EXPECT_EQ(raised.second, c.message);
            std::vector<float> after(before.size());
            ASSERT_TRUE(m_Data->GetHeights(0, 0, kSide, kSide, after.data()));
            EXPECT_TRUE(after == before) << "nothing written";
        }
    }
    EXPECT_EQ(Raised([&] { data->SetHeights(0, 0, nullptr); }).first, "NullReferenceException");

    // The internal call itself holds a direct caller to the rectangle and to the array's size.
    Ref<HeightArray> small = HeightArray::New(2, 2);
    const auto direct = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        return Raised([&] { Script::TerrainData::s_InternalSetHeights(data.Get(), x, y, w, h, small.Get()); });
    };
    EXPECT_EQ(direct(0, 0, 3, 3).first, "ArgumentException");
    EXPECT_EQ(direct(10, 0, -5, 1).second, kOutOfBounds);
    EXPECT_EQ(direct(0, 0, 2, 2).first, "<nothing raised>");
}
} // namespace

// The script reads at the heightmap's edges: one column beyond the width raises, an empty
// rectangle inside gives an empty [0, 0] array.
using TerrainDataHeightsTest = ScriptTerrainTest;

TEST_F(TerrainDataHeightsTest, EdgesOfTheHeightmapRead)
{
    Ref<Script::TerrainData> data = Data();
    const int32_t width = data->get_heightmapWidth();
    const auto raised = Raised([&] { data->GetHeights(0, 0, width + 1, 1); });
    EXPECT_EQ(raised.first, "ArgumentException");
    EXPECT_EQ(raised.second, kOutOfBounds);
    Ref<HeightArray> empty = data->GetHeights(3, 4, 0, 0);
    ASSERT_FALSE(empty.IsNull());
    EXPECT_EQ(empty->GetLength(0), 0);
    EXPECT_EQ(empty->GetLength(1), 0);
    Ref<HeightArray> one = data->GetHeights(width - 1, 0, 1, 1);
    EXPECT_FLOAT_EQ((*one)(0, 0), Sample(width - 1, 0));
}
