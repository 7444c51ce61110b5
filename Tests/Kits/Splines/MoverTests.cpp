/*
 * Drives the track, wheel, train and follower scripts over straight splines whose positions can be
 * worked out by hand, and compares where their objects end up. A test builds a shape, hands it to
 * a script on a fresh game object, sets the script's fields directly and then calls its update or
 * query method itself. Removed children are the exception: they need a Frame() before their number
 * can be checked. Only the rigidbody test needs a physics world, which it installs before its
 * objects are made and uninstalls at its end.
 */
#include "Kits/Splines/Movers/DavoFollowers.h"
#include "Kits/Splines/Movers/DavoTrack.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Objects laid along and moved along splines: track links, wheels, trains and followers.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

using Movers = SplineTest;

// A straight curve along x with a knot every 2 units, so alphas by length land on knots.
Ref<Spline> Straight(float length)
{
    // A length of 10 gives six knots, at 0, 2, ... 10. The slack of 1e-4 keeps the end knot when
    // the length falls a hair short of a multiple of 2; any other length ends at the last multiple
    // below it.
    Ref<Spline> spline(SR::New<Spline>());
    for (float x = 0.0f; x <= length + 1e-4f; x += 2.0f)
        spline->AddKnot(Vector3{x, 0, 0}, Vector3{x, 0, 0}, Vector3{x, 0, 0});
    spline->CalculateLength();
    return spline;
}

TEST_F(Movers, TrackLinksFollowTheSplineLength)
{
    Ref<SplineShape> shape = Shape({Straight(10.0f)});
    Ref<DavoTrack> track = AddScript<DavoTrack>(MakeGameObject("Track"));
    track->shape = shape;
    track->linkObj = MakeGameObject("Link");
    track->Rebuild();
    // Ten units of curve give ten links, so with the default scale and offsets a link takes 1 unit
    // and link i stands at x = i.
    EXPECT_EQ(track->linkCount, 10);
    EXPECT_EQ(track->get_transform()->get_childCount(), 10);
    EXPECT_TRUE(Near((*track->links)[0]->get_localPosition(), Vector3{0, 0, 0}));
    EXPECT_TRUE(Near((*track->links)[4]->get_localPosition(), Vector3{4, 0, 0}));

    // Shortened to 6 the surplus children go at the end of the frame.
    shape->splines->Clear();
    shape->splines->Add(Straight(6.0f));
    // 0.05 lies below the least scale, so Rebuild raises it to 0.1. With a link scale of 10 along
    // x the span is again 0.1 * 10 = 1 unit, and 6 units of curve take 6 links.
    track->scale = 0.05f;
    track->linkScale = Vector3{10, 1, 1};
    track->Rebuild();
    EXPECT_EQ(track->scale, 0.1f);
    EXPECT_EQ(track->linkCount, 6);
    Frame();
    EXPECT_EQ(track->get_transform()->get_childCount(), 6);

    // A link without a span would make the count infinite: the track stays as it is.
    track->linkOff1 = Vector3{};
    // Empties the log, so that the message found below can only come from this Rebuild.
    TakeLog();
    track->Rebuild();
    EXPECT_EQ(track->linkCount, 6);
    EXPECT_NE(TakeLog().find(DavoTrack::kNoSpan), std::string::npos);
}

TEST_F(Movers, WheelRollsWithTheTrack)
{
    struct Case
    {
        float start, offset, angle;
    };
    // The start is a percentage of the curve: 50 of 2 * pi is pi units of travel, which turns the
    // wheel by 180 degrees at its default radius. -25 turns it back by 90, read as 270, and an
    // offset of 90 is added to the 180.
    const Case cases[] = {{50.0f, 0.0f, 180.0f}, {-25.0f, 0.0f, 270.0f}, {50.0f, 90.0f, 270.0f}};
    for (const Case& c : cases)
    {
        const float pi = 3.1415927f;
        // The path is as long as the circumference of a circle of radius 1, so the whole of it is
        // one turn.
        Ref<SplineShape> shape = Shape({Polyline({{0, 0, 0}, {2 * pi, 0, 0}})});
        Ref<DavoTrack> track = AddScript<DavoTrack>(MakeGameObject("Track"));
        track->shape = shape;
        track->start = c.start;
        Ref<DavoTrackWheel> wheel = AddScript<DavoTrackWheel>(MakeGameObject("Wheel"));
        wheel->track = track;
        wheel->angleOffset = c.offset;
        wheel->Update();
        const Vector3 e = wheel->get_transform()->get_localRotation().QuaternionGetEulerAngles();
        EXPECT_NEAR(e.z, c.angle, 1e-2f) << c.start << " " << c.offset;
    }
}

TEST_F(Movers, CarriagesFollowOneAnotherAtTheirLengths)
{
    Ref<SplineShape> shape = Shape({Straight(20.0f)});
    Ref<DavoTrain> train = AddScript<DavoTrain>(MakeGameObject("Train"));
    train->shape = shape;
    // The distance is in units here, not percent: the front of the first carriage stands at x =
    // 10. A rear lies carriageLength behind its front, and the next front starts at that rear,
    // giving 10, 6 and 2. All three are even, so they fall on knots.
    train->distance = 10.0f;
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<DavoCarriage> carriage(SR::New<DavoCarriage>());
        carriage->carriageLength = 4.0f;
        carriage->body = MakeGameObject("Body");
        train->carriages->Add(carriage);
    }
    train->PlaceCarriages();
    const DavoCarriage& first = *(*train->carriages)[0];
    const DavoCarriage& second = *(*train->carriages)[1];
    EXPECT_TRUE(Near(first.frontPoint, Vector3{10, 0, 0}));
    EXPECT_TRUE(Near(first.rearPoint, Vector3{6, 0, 0}));
    EXPECT_TRUE(Near(second.frontPoint, Vector3{6, 0, 0}));
    EXPECT_TRUE(Near(second.rearPoint, Vector3{2, 0, 0}));
    // The body sits midway between its two points: (10 + 6) / 2 = 8.
    EXPECT_TRUE(Near(first.body->get_transform()->get_position(), Vector3{8, 0, 0}));

    // A track without length has no places: the carriages stay.
    shape->splines->Clear();
    shape->splines->Add(Polyline({{3, 0, 0}, {3, 0, 0}}));
    // The length is set to 0 by hand and the distance is changed as well, so a train that was
    // still placed would leave x = 8.
    shape->Curve(0)->length = 0.0f;
    train->distance = 2.0f;
    train->PlaceCarriages();
    EXPECT_TRUE(Near(first.body->get_transform()->get_position(), Vector3{8, 0, 0}));
}

TEST_F(Movers, PathFollowPercentWrapsToTheStart)
{
    Ref<DavoPathFollow> follow = AddScript<DavoPathFollow>(MakeGameObject("Follower"));
    follow->target = Shape({Straight(10.0f)});
    follow->useDistance = false;
    follow->animate = true;
    follow->speed = 30.0f;
    follow->percent = 95.0f;
    // 95 + 30 * 0.5 = 110 runs past 100, and the percent restarts at 0 instead of keeping the
    // remainder of 10.
    follow->Advance(0.5f);
    EXPECT_EQ(follow->percent, 0.0f);
    EXPECT_TRUE(Near(follow->get_transform()->get_position(), Vector3{0, 0, 0}));

    // Below the spline by the offset, and held at the end when clamped.
    follow->rot = true;
    follow->offset = Vector3{0, 1, 0};
    follow->animate = false;
    // With animate off, Advance is called just to place the object. 150 percent is held at the
    // end, x = 10, and the offset is subtracted, so y is -1.
    follow->percent = 150.0f;
    follow->loopMode = SplineShape::kLoopClamp;
    follow->Advance(0.5f);
    EXPECT_TRUE(Near(follow->get_transform()->get_position(), Vector3{10, -1, 0}, 1e-3f));
}

TEST_F(Movers, ShapeFollowerBlendsTargetsByWeight)
{
    Ref<SplineShape> a = Shape({Straight(10.0f)});
    Ref<SplineShape> b = Shape({Straight(10.0f)});
    b->get_transform()->set_position(Vector3{0, 4, 0});
    Ref<DavoShapeFollower> follower = AddScript<DavoShapeFollower>(MakeGameObject("Follower"));
    // Without targets the answer is the zero vector, although there is no total weight to divide
    // by.
    EXPECT_TRUE(Near(follower->GetPos(0.5f), Vector3{}));
    follower->AddTarget(a, 0, 1.0f);
    follower->AddTarget(b, 0, 3.0f);
    // Weights count relative to their sum: y is (0 * 1 + 4 * 3) / 4 = 3. An alpha of 0.4 and a
    // distance of 4 name the same place on curves 10 long.
    EXPECT_TRUE(Near(follower->GetPos(0.4f), Vector3{4, 3, 0}));
    EXPECT_TRUE(Near(follower->GetPosDistance(4.0f), Vector3{4, 3, 0}));

    // All weights 0: the first target alone.
    follower->GetTarget(0)->weight = 0.0f;
    follower->GetTarget(1)->weight = 0.0f;
    EXPECT_TRUE(Near(follower->GetPos(0.4f), Vector3{4, 0, 0}));

    // An index out of range is ignored on removal and gives a null target on lookup.
    follower->RemoveTarget(-1);
    EXPECT_EQ(follower->NumTargets(), 2);
    EXPECT_TRUE(follower->GetTarget(2).IsNull());
    follower->RemoveTarget(follower->GetTarget(0));
    EXPECT_EQ(follower->NumTargets(), 1);
}

TEST_F(Movers, FlatPathBodyLeavesThePathWhenPushedTooFar)
{
    framework_test::PhysicsWorld world;
    world.Install();
    struct Case
    {
        Vector3 start;
        bool stays;
    };
    // A sideways step of 5 needs 2,500 units a second of correction; 0.01 needs 5.
    const Case cases[] = {{{2, 3, 5}, false}, {{2, 3, 0.01f}, true}};
    // The start height of 3 is the same in both cases and does not count towards the correction,
    // since the second body stays on the path. The target point is set whether the body stays or
    // leaves.
    for (const Case& c : cases)
    {
        Ref<ME::GameObject> object = MakeGameObject("Body");
        object->get_transform()->set_position(c.start);
        Ref<ME::Rigidbody> body = SR::RefCast<ME::Rigidbody>(object->AddComponent(SR::TypeOf<ME::Rigidbody>()));
        Ref<DavoRigidbodyOnPathXZ> mover = AddScript<DavoRigidbodyOnPathXZ>(object);
        mover->shape = Shape({Straight(10.0f)});
        mover->body = body;
        mover->FixedUpdate();
        EXPECT_EQ(mover->onPath, c.stays) << c.start.z;
        EXPECT_TRUE(Near(mover->targetPoint, Vector3{2, 0, 0}, 1e-2f));
    }
    // Failed EXPECT checks let the test run on, so this line is reached after them as well; a
    // failed ASSERT above would skip it.
    world.Uninstall();
}

} // namespace
} // namespace spline_test
