/*
 * Checks the corner box's size, stored corners and radius, and how a follower moves its object to
 * the nearest point of a path. The box test runs as one sequence on a single box, so each
 * expectation depends on the calls before it. The follower test likewise goes from no shape, to a
 * shape, to the body form on an object without a body.
 */
#include "Kits/Splines/Movers/DavoFollowers.h"
#include "Kits/Splines/Tools/CornerBox.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The corner box and the nearest-point follower.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

using CornerBoxes = SplineTest;
using PathFollowers = SplineTest;

TEST_F(CornerBoxes, SizeCornersAndRadius)
{
    Ref<CornerBox> box(SR::New<CornerBox>());
    EXPECT_EQ(box->GetRadius(), 0.0f);
    // The radius of 0 read above was not kept as an answer: the next call gives the length of max,
    // sqrt(9 + 16) = 5.
    box->max = Vector3{0, 3, 4};
    // An unknown radius is asked of `max` anew.
    EXPECT_EQ(box->GetRadius(), 5.0f);

    box->SetSize(Vector3{2, 4, 6});
    EXPECT_EQ(box->min, (Vector3{-1, -2, -3}));
    EXPECT_EQ(box->max, (Vector3{1, 2, 3}));
    // SetSize stores the length of the whole size, sqrt(4 + 16 + 36), and GetRadius then returns
    // that stored value instead of measuring max again.
    EXPECT_NEAR(box->radius, std::sqrt(56.0f), 1e-5f);
    EXPECT_NEAR(box->GetRadius(), std::sqrt(56.0f), 1e-5f);
    EXPECT_EQ(box->GetSize(), (Vector3{2, 4, 6}));
    // The index works as three flags: 1 flips x, 2 flips z and 4 flips y. Index 5 therefore flips
    // x and y, giving (-1, -2, 3).
    const Vector3 expected[8] = {{1, 2, 3},  {-1, 2, 3},  {1, 2, -3},  {-1, 2, -3},
                                 {1, -2, 3}, {-1, -2, 3}, {1, -2, -3}, {-1, -2, -3}};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(box->GetCorner(i), expected[i]) << i;
    // An index past the end gives the last corner here and in BoundsCorner, while GetCorner and
    // SetCorner raise for it.
    EXPECT_EQ(box->ComputeCorner(100), expected[7]);
    box->SetCorner(3, Vector3{9, 9, 9});
    EXPECT_EQ(box->GetCorner(3), (Vector3{9, 9, 9}));
    EXPECT_THROW(box->GetCorner(8), SR::ManagedException);
    EXPECT_THROW(box->SetCorner(-1, Vector3{}), SR::ManagedException);
    EXPECT_NE(box->ToString()->ToUTF8().find("(1.0, 2.0, 3.0)"), std::string::npos) << box->ToString()->ToUTF8();

    ME::Bounds bounds{};
    bounds.BoundsSetCenter(Vector3{10, 0, 0});
    bounds.BoundsSetExtents(Vector3{1, 2, 3});
    EXPECT_EQ(CornerBox::BoundsCorner(bounds, 0), (Vector3{11, 2, 3}));
    EXPECT_EQ(CornerBox::BoundsCorner(bounds, 5), (Vector3{9, -2, 3}));
    EXPECT_EQ(CornerBox::BoundsCorner(bounds, 100), (Vector3{9, -2, -3}));
}

TEST_F(PathFollowers, TheTransformFormSnapsXZAndKeepsItsHeight)
{
    Ref<SplineShape> shape = Shape({Polyline({Vector3{0, 0, 0}, Vector3{10, 0, 0}})});
    // The offset along z separates local from world space: the nearest point is (4, 0, 0) in the
    // shape but (4, 0, 5) in the world.
    shape->get_transform()->set_position(Vector3{0, 0, 5});
    Ref<ME::GameObject> object = MakeGameObject("Follower");
    Ref<PathFollower> follower = AddScript<PathFollower>(object);
    object->get_transform()->set_position(Vector3{4, 3, 1});
    // Without a shape nothing moves; the body form then raises.
    follower->FollowWithTransform();
    EXPECT_TRUE(Near(object->get_transform()->get_position(), Vector3{4, 3, 1}));
    EXPECT_THROW(follower->FollowWithBody(), SR::ManagedException);

    follower->shape = shape;
    follower->alignToPath = true;
    follower->FollowWithTransform();
    EXPECT_TRUE(Near(object->get_transform()->get_position(), Vector3{4, 3, 5}, 3e-3f));
    // Looking along the path, +x, although the shape is moved off the world origin.
    const Vector3 forward = object->get_transform()->get_rotation() * Vector3{0, 0, 1};
    // An unturned object looks along +z, with a forward x of 0, so this passes only if the
    // alignment really turned it.
    EXPECT_GT(forward.x, 0.9f);
    // No body: the body form leaves the object.
    follower->FollowWithBody();
    EXPECT_TRUE(Near(object->get_transform()->get_position(), Vector3{4, 3, 5}, 3e-3f));
}

} // namespace
} // namespace spline_test
