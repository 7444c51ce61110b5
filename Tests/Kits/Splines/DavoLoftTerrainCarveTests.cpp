#include "Kits/Splines/DavoLoftTerrainCarve.h"
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Terrain/Terrain.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

// Carving a 65 x 65 terrain (one unit per sample, 10 high) along a straight road four units wide
// at height 3 down the middle: the strip and its profile, the bands, what stays untouched,
// smoothing, saving and restoring, and the refused inputs.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
using namespace Kits::Splines;
using HeightArray = ME::TerrainData::HeightArray;

constexpr int32_t kSide = 65;

// A straight curve whose handles sit at the thirds, so that its points move evenly.
Ref<Spline> CarveCurve(Vector3 a, Vector3 b)
{
    Ref<Spline> spline(Mirel::ScriptRuntime::New<Spline>());
    const Vector3 third = (b - a) * (1.0f / 3.0f);
    spline->AddKnot(a, a, a + third);
    spline->AddKnot(b, b - third, b);
    spline->CalculateLength();
    return spline;
}

// Heights are stored as 16-bit samples of [0, 1]: the initial ones are samples already, and a
// carved height comes back within a sample step.
constexpr float kSampleStep = 1.0f / 32766.0f + 1e-6f;

float Initial(int32_t i, int32_t j)
{
    return std::round((0.1f + 0.001f * float(i) + 0.0005f * float(j)) * 32766.0f) * (1.0f / 32766.0f);
}

class DavoLoftTerrainCarveTest : public SplineTest
{
protected:
    void SetUp() override
    {
        SplineTest::SetUp();
        m_Data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Data->SetHeightmapResolution(kSide, kSide);
        m_Data->SetSize(Vector3f(float(kSide), 10.0f, float(kSide)));
        Ref<HeightArray> heights(HeightArray::New(kSide, kSide));
        for (int32_t i = 0; i < kSide; ++i)
            for (int32_t j = 0; j < kSide; ++j)
                (*heights)(i, j) = Initial(i, j);
        Data()->SetHeights(0, 0, heights);
        m_Ground = &CreateGameObject("Ground", "Transform", "Terrain", nullptr);
        m_Ground->QueryComponent<Terrain>()->SetTerrainData(m_Data);

        Ref<LoftObject> loft = AddScript<LoftObject>(MakeGameObject("Road"));
        Ref<SweptSectionLayer> layer = AddScript<SweptSectionLayer>(loft->get_gameObject());
        layer->pathShape = Shape({CarveCurve(Vector3{32, 3, 0}, Vector3{32, 3, 64})});
        layer->sectionShape = Shape({CarveCurve(Vector3{-2, 0, 0}, Vector3{2, 0, 0})});
        layer->includeKnots = false;
        layer->sectionStep = 0.125f;
        layer->pathStep = 1.0f;
        loft->BuildLoftMesh();
        m_Carve = AddScript<DavoLoftTerrainCarve>(MakeGameObject("Carver"));
        m_Carve->loft = loft;
        m_Carve->terrainObject =
            Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(m_Ground));
    }
    void TearDown() override
    {
        Frame(); // the carves' collider holders are destroyed at the end of a frame
        DestroyObjectHighLevel(m_Ground);
        DestroySingleObject(m_Data);
        SplineTest::TearDown();
    }
    Ref<ME::TerrainData> Data()
    {
        return Ref<ME::TerrainData>::FromObject(ObjectToScriptingObject(m_Data));
    }
    Ref<HeightArray> Heights()
    {
        return Data()->GetHeights(0, 0, m_Data->GetHeightmapWidth(), m_Data->GetHeightmapHeight());
    }
    // Whether every sample is still as it started.
    bool Untouched()
    {
        Ref<HeightArray> now = Heights();
        for (int32_t i = 0; i < kSide; ++i)
            for (int32_t j = 0; j < kSide; ++j)
                if ((*now)(i, j) != Initial(i, j))
                    return false;
        return true;
    }

    TerrainData* m_Data = nullptr;
    GameObject* m_Ground = nullptr;
    Ref<DavoLoftTerrainCarve> m_Carve;
};

TEST_F(DavoLoftTerrainCarveTest, TheStripSinksWithItsProfileAndTheBandsBlendBack)
{
    m_Carve->leftFalloffWidth = m_Carve->rightFalloffWidth = 10.0f; // outer edges at x 27 and 37
    m_Carve->Carve();
    Ref<HeightArray> out = Heights();
    const float edge = (3.0f - 1.0f) / 10.0f;
    const float quarter = (3.0f - 1.0f + m_Carve->profile->Evaluate(0.25f)) / 10.0f;
    for (int32_t i = 2; i < 62; ++i)
    {
        SCOPED_TRACE(i);
        // The centre line is 0.2 below the edges.
        EXPECT_NEAR((*out)(i, 32), edge - 0.02f, kSampleStep);
        EXPECT_NEAR((*out)(i, 31), quarter, kSampleStep);
        EXPECT_NEAR((*out)(i, 33), quarter, kSampleStep);
        // Two units out on either side the two bands blend alike, part way back.
        const float left = ((*out)(i, 28) - edge) / (Initial(i, 28) - edge);
        const float right = ((*out)(i, 36) - edge) / (Initial(i, 36) - edge);
        EXPECT_GT(left, 0.05f);
        EXPECT_LT(left, 0.95f);
        EXPECT_NEAR(left, m_Carve->leftFalloffCurve->Evaluate(2.0f / 3.0f), 1e-3f);
        EXPECT_NEAR(right, left, 1e-3f);
    }
}

TEST_F(DavoLoftTerrainCarveTest, OnlySamplesUnderTheStripOrABandChangeEvenWhenSmoothed)
{
    struct Case
    {
        float width;
        int32_t passes;
    };
    // Width 1 puts each band inside the strip, where the strip wins.
    // Width 0 leaves each side without a band, whatever rows an earlier carve left.
    const Case cases[] = {{10.0f, 0}, {10.0f, 3}, {1.0f, 0}, {10.0f, 0}, {0.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        SCOPED_TRACE(c.passes);
        m_Carve->SaveHeights();
        m_Carve->leftFalloffWidth = m_Carve->rightFalloffWidth = c.width;
        m_Carve->smoothPasses = c.passes;
        m_Carve->Carve();
        Ref<HeightArray> out = Heights();
        const int32_t lastBand = c.width > 4.0f ? 5 : 2;
        for (int32_t i = 0; i < kSide; ++i)
            for (int32_t j = 0; j < kSide; ++j)
            {
                const bool outside = j < 32 - lastBand - 1 || j > 32 + lastBand + 1 || i == kSide - 1;
                if (outside)
                {
                    ASSERT_EQ((*out)(i, j), Initial(i, j)) << i << ", " << j;
                }
            }
        if (c.passes == 0)
            for (int32_t i = 2; i < 62; ++i)
                EXPECT_NEAR((*out)(i, 31), (2.0f + m_Carve->profile->Evaluate(0.25f)) / 10.0f, kSampleStep);
        else
            EXPECT_NE((*out)(30, 32), 0.18f);
        // Restoring brings every sample back exactly.
        m_Carve->ResetHeights();
        ASSERT_TRUE(Untouched());
    }
}

TEST_F(DavoLoftTerrainCarveTest, SmoothingAveragesWithTheNeighboursInsideTheMap)
{
    Ref<HeightArray> h(HeightArray::New(3, 3));
    Ref<DavoLoftTerrainCarve::FlagArray> changed(DavoLoftTerrainCarve::FlagArray::New(3, 3));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            (*changed)(y, x) = true;
    (*h)(0, 0) = 9.0f;
    (*h)(2, 2) = 5.0f;
    (*changed)(2, 2) = false;
    Ref<HeightArray> once = DavoLoftTerrainCarve::SmoothHeights(h, 1, 3, 3, changed);
    EXPECT_FLOAT_EQ((*once)(0, 0), 4.5f);    // a corner: three neighbours
    EXPECT_FLOAT_EQ((*once)(0, 1), 0.9f);    // an edge: five
    EXPECT_FLOAT_EQ((*once)(1, 1), 0.875f);  // the interior: eight
    EXPECT_FLOAT_EQ((*once)(2, 2), 5.0f);    // not changed, not smoothed
    // The second pass reads the first pass's values.
    (*h)(0, 0) = 9.0f;
    (*h)(0, 1) = (*h)(1, 0) = (*h)(1, 1) = 0.0f;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            if (!(y == 2 && x == 2) && !(y == 0 && x == 0))
                (*h)(y, x) = 0.0f;
    Ref<HeightArray> twice = DavoLoftTerrainCarve::SmoothHeights(h, 2, 3, 3, changed);
    EXPECT_NEAR((*twice)(0, 0), ((0.9f + 0.9f + 0.875f) / 3.0f + 4.5f) * 0.5f, 1e-5f);
}

TEST_F(DavoLoftTerrainCarveTest, AStepOfNoneOrLessIsRefusedWithAWarning)
{
    for (const float step : {0.0f, -1.0f})
    {
        SCOPED_TRACE(step);
        LogCapture log;
        m_Carve->step = step;
        EXPECT_NO_THROW(m_Carve->Carve());
        EXPECT_NE(log.Text().find(DavoLoftTerrainCarve::kBadStep), std::string::npos);
        EXPECT_TRUE(Untouched());
        EXPECT_TRUE(m_Carve->stripObject.IsNull());
    }
}

TEST_F(DavoLoftTerrainCarveTest, APathOfNoLengthCarvesNothing)
{
    Ref<SweptSectionLayer> layer = Mirel::ScriptRuntime::RefCast<SweptSectionLayer>((*m_Carve->loft->layers)[0]);
    Ref<Spline> single(Mirel::ScriptRuntime::New<Spline>());
    single->AddKnot(Vector3{32, 3, 32}, Vector3{32, 3, 32}, Vector3{32, 3, 32});
    single->CalculateLength();
    // One knot, and two knots on one point.
    for (const Ref<Spline>& path : {single, CarveCurve(Vector3{32, 3, 32}, Vector3{32, 3, 32})})
    {
        SCOPED_TRACE(path->KnotCount());
        layer->pathShape->splines->Clear();
        layer->pathShape->splines->Add(path);
        LogCapture log;
        EXPECT_NO_THROW(m_Carve->Carve());
        EXPECT_NE(log.Text().find(DavoLoftTerrainCarve::kNoPath), std::string::npos);
        EXPECT_TRUE(Untouched());
        EXPECT_TRUE(m_Carve->stripObject.IsNull());
    }
    EXPECT_EQ(m_Carve->settingFloat2 + m_Carve->settingFloat6, 2.0f);
}

TEST_F(DavoLoftTerrainCarveTest, SavedHeightsOfAnotherResolutionAreNotWritten)
{
    for (const int32_t side : {33, 97})
    {
        SCOPED_TRACE(side);
        m_Data->SetHeightmapResolution(kSide, kSide);
        m_Carve->SaveHeights();
        m_Data->SetHeightmapResolution(side, side);
        Ref<HeightArray> before = Heights();
        LogCapture log;
        EXPECT_NO_THROW(m_Carve->ResetHeights());
        EXPECT_NE(log.Text().find(DavoLoftTerrainCarve::kSavedHeightsDoNotFit), std::string::npos);
        Ref<HeightArray> after = Heights();
        for (int32_t i = 0; i < side; ++i)
            for (int32_t j = 0; j < side; ++j)
                ASSERT_EQ((*after)(i, j), (*before)(i, j));
        // A carve that restores first goes on from the current heights.
        EXPECT_NO_THROW(m_Carve->Carve());
    }
}

TEST_F(DavoLoftTerrainCarveTest, TheRowsFollowTheLayerAndStopShortOfItsEnd)
{
    m_Carve->layer = 5; // clamped to the only layer
    m_Carve->startExtend = 0.5f;
    m_Carve->BuildMesh();
    EXPECT_EQ(m_Carve->layer, 0);
    ASSERT_EQ(m_Carve->segments, 64);
    ASSERT_EQ(m_Carve->verts->GetLength(), 130);
    EXPECT_TRUE(Near((*m_Carve->verts)[0], Vector3{29.5f, 3.0f, 0.0f}, 1e-3f));
    EXPECT_TRUE(Near((*m_Carve->verts)[129], Vector3{34.0f, 3.0f, 64.0f * 0.9997f}, 1e-2f));
    EXPECT_FLOAT_EQ((*m_Carve->uvs)[129].y, 0.9997f);
    EXPECT_FLOAT_EQ((*m_Carve->uvs)[1].x, 1.0f);
    // The bands' inner edges are the strip's; the right band's texture runs the other way.
    EXPECT_TRUE(Near((*m_Carve->leftVerts)[2], (*m_Carve->verts)[2]));
    EXPECT_TRUE(Near((*m_Carve->rightVerts)[2], (*m_Carve->verts)[3]));
    EXPECT_FLOAT_EQ((*m_Carve->rightUVs)[2].x, 1.0f);
    EXPECT_FLOAT_EQ((*m_Carve->rightUVs)[3].x, 0.0f);
}

} // namespace
} // namespace spline_test
