#include "Kits/Gestures/PointCloudNormalizer.h"
#include "Tests/Kits/Gestures/Global/GestureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The point-cloud normaliser: resampling along the strokes, the scale to a unit box and the move
// of the centroid to the origin.
namespace gesture_test
{
namespace
{
using Kits::Gestures::PointCloudNormalizer;
using Kits::Gestures::PointCloudPoint;
using Kits::Gestures::PointCloudPointList;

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

} // namespace
} // namespace gesture_test
