#include "Kits/Gestures/PointCloudNormalizer.h"
#include "Kits/Gestures/PointCloudTemplate.h"
#include "Tests/Kits/Gestures/Global/GestureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The point-cloud normaliser: resampling along the strokes, the scale to a unit box and the move
// of the centroid to the origin; and the template asset's own normalisation.
namespace gesture_test
{
namespace
{
using Kits::Gestures::PointCloudNormalizer;
using Kits::Gestures::PointCloudPoint;
using Kits::Gestures::PointCloudPointList;
using Kits::Gestures::PointCloudTemplate;

class PointCloudNormalizerTest : public GestureTest
{
};

// A straight two-point path becomes 32 points evenly spaced from its first to its last, scaled to
// length 1 and centred.
TEST_F(PointCloudNormalizerTest, AStraightPathResamplesEvenlyFromEndToEnd)
{
    Ref<PointCloudPointList> path = PointCloudPointList::New();
    path->Add(PointCloudPoint(3, 10.0f, 20.0f));
    path->Add(PointCloudPoint(3, 10.0f, 82.0f));
    Ref<PointCloudNormalizer> normalizer = Mirel::ScriptRuntime::New<PointCloudNormalizer>();
    Ref<PointCloudPointList> cloud = normalizer->Apply(path, 32);
    ASSERT_EQ(cloud->get_Count(), 32);
    for (int32_t i = 0; i < 32; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ((*cloud)[i].StrokeId, 3);
        EXPECT_NEAR((*cloud)[i].Position.x, 0.0f, 1e-6f);
        EXPECT_NEAR((*cloud)[i].Position.y, static_cast<float>(i) / 31.0f - 0.5f, 1e-5f);
    }
}

// Two strokes: the gap from the end of the first to the start of the second has no length and
// gets no points, so half the points lie on each stroke.
TEST_F(PointCloudNormalizerTest, TheGapBetweenStrokesGetsNoPoints)
{
    Ref<PointCloudPointList> path = PointCloudPointList::New();
    path->Add(PointCloudPoint(0, 0.0f, 0.0f));
    path->Add(PointCloudPoint(0, 0.0f, 10.0f));
    path->Add(PointCloudPoint(1, 100.0f, 0.0f));
    path->Add(PointCloudPoint(1, 100.0f, 10.0f));
    EXPECT_EQ(PointCloudNormalizer::PathLength(path), 20.0f);
    Ref<PointCloudNormalizer> normalizer = Mirel::ScriptRuntime::New<PointCloudNormalizer>();
    Ref<PointCloudPointList> cloud = normalizer->Apply(path, 32);
    ASSERT_EQ(cloud->get_Count(), 32);
    int32_t onFirst = 0;
    for (const PointCloudPoint& p : *cloud)
    {
        const bool left = p.Position.x < 0.0f;
        EXPECT_EQ(p.StrokeId, left ? 0 : 1);
        EXPECT_NEAR(std::fabs(p.Position.x), 0.5f, 1e-5f) << "a point in the gap";
        onFirst += left ? 1 : 0;
    }
    EXPECT_EQ(onFirst, 16);
}

// A 2 x 1 rectangle drawn in two strokes fits the unit box centred on the origin, keeps its
// proportions and counts its distinct strokes; Clear forgets both.
TEST_F(PointCloudNormalizerTest, ATemplateNormalizesIntoTheUnitBoxAndCountsItsStrokes)
{
    Ref<PointCloudTemplate> shape = Mirel::ScriptRuntime::New<PointCloudTemplate>();
    shape->AddPoint(7, 10.0f, 4.0f);
    shape->AddPoint(7, 14.0f, 4.0f);
    shape->AddPoint(2, 14.0f, 6.0f);
    shape->AddPoint(7, MirelEngine::Vector2{10.0f, 6.0f});
    EXPECT_EQ(shape->Normalize(), 2);
    EXPECT_EQ(shape->get_StrokeCount(), 2);
    EXPECT_FLOAT_EQ(shape->get_Width(), 1.0f);
    EXPECT_FLOAT_EQ(shape->get_Height(), 0.5f);
    const float expected[4][2] = {{-0.5f, -0.25f}, {0.5f, -0.25f}, {0.5f, 0.25f}, {-0.5f, 0.25f}};
    ASSERT_EQ(shape->get_PointCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(shape->GetPosition(i).x, expected[i][0]);
        EXPECT_FLOAT_EQ(shape->GetPosition(i).y, expected[i][1]);
    }
    EXPECT_EQ(shape->GetStrokeId(2), 2) << "stroke ids stay";

    shape->Clear();
    EXPECT_EQ(shape->get_PointCount(), 0);
    EXPECT_EQ(shape->get_StrokeCount(), 0);
    EXPECT_EQ(shape->get_NormalizedSize().x, 0.0f);
    EXPECT_EQ(shape->get_NormalizedSize().y, 0.0f);
}

// A shape without extent has nothing to scale by: its points end at the origin with a size of
// (0, 0) instead of turning into not-a-number, and it still counts its strokes.
TEST_F(PointCloudNormalizerTest, ATemplateWithoutExtentStaysFinite)
{
    struct Case
    {
        const char* name;
        std::vector<MirelEngine::Vector2> points;
        int32_t strokes;
    };
    const Case cases[] = {
        {"no points", {}, 0},
        {"one point", {{3.0f, 4.0f}}, 1},
        {"one spot twice", {{-2.0f, 9.0f}, {-2.0f, 9.0f}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<PointCloudTemplate> shape = Mirel::ScriptRuntime::New<PointCloudTemplate>();
        for (const MirelEngine::Vector2& p : c.points)
            shape->AddPoint(1, p);
        EXPECT_EQ(shape->Normalize(), c.strokes);
        EXPECT_EQ(shape->get_Width(), 0.0f);
        EXPECT_EQ(shape->get_Height(), 0.0f);
        for (int32_t i = 0; i < shape->get_PointCount(); ++i)
        {
            EXPECT_EQ(shape->GetPosition(i).x, 0.0f);
            EXPECT_EQ(shape->GetPosition(i).y, 0.0f);
        }
    }
}

} // namespace
} // namespace gesture_test
