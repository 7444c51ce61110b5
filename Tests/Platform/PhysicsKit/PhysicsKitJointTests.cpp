#include "Platform/PhysicsKit/Joint.h"
#include "Tests/Platform/PhysicsKit/PhysicsKitTestSupport.h"

#include <cfloat>
#include <cmath>

using namespace kittest;
using PhysicsKit::Transform;
using PhysicsKit::Vec3;

namespace
{
float Length(const Vec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

class PhysicsKitJointTests : public KitFixture
{
protected:
    // A 1 kg box hanging at y = 5, joined to the world at y = 6 (the joint's world frame).
    PhysicsKit::RigidDynamic* Hanging(float x)
    {
        PhysicsKit::RigidDynamic* box = physics->createRigidDynamic({{}, {x, 5.0f, 0.0f}});
        box->createShape(PhysicsKit::Geometry::Box({0.25f, 0.25f, 0.25f}), nullptr);
        scene->addActor(*box);
        return box;
    }
    static Transform Up() { return {{}, {0.0f, 1.0f, 0.0f}}; }
    static Transform WorldAt(float x) { return {{}, {x, 6.0f, 0.0f}}; }
};
} // namespace

TEST_F(PhysicsKitJointTests, JointsHoldTheirBodyAndReportTheForce)
{
    // Every kind of joint to the world at 1 m above the box: the box stays and the joint carries
    // its weight.
    PhysicsKit::RigidDynamic* fixedBox = Hanging(0.0f);
    PhysicsKit::FixedJoint* fixed = PhysicsKit::CreateFixedJoint(*physics, fixedBox, Up(), nullptr, WorldAt(0.0f));
    PhysicsKit::RigidDynamic* d6Box = Hanging(3.0f);
    PhysicsKit::D6Joint* d6 = PhysicsKit::CreateD6Joint(*physics, d6Box, Up(), nullptr, WorldAt(3.0f));
    PhysicsKit::RigidDynamic* hingeBox = Hanging(6.0f);
    PhysicsKit::RevoluteJoint* hinge = PhysicsKit::CreateRevoluteJoint(*physics, hingeBox, Up(), nullptr, WorldAt(6.0f));
    PhysicsKit::RigidDynamic* ropeBox = Hanging(9.0f);
    PhysicsKit::DistanceJoint* rope = PhysicsKit::CreateDistanceJoint(*physics, ropeBox, Up(), nullptr, WorldAt(9.0f));
    rope->setMaxDistance(0.5f);
    rope->setTolerance(0.0f);
    ASSERT_TRUE(fixed && d6 && hinge && rope);
    Step(120);
    for (PhysicsKit::RigidDynamic* box : {fixedBox, d6Box, hingeBox})
        EXPECT_NEAR(box->getGlobalPose().p.y, 5.0f, 0.02f) << box->getCreationIndex();
    // The rope lets the box fall by its slack, then holds it.
    EXPECT_NEAR(ropeBox->getGlobalPose().p.y, 4.5f, 0.03f);
    EXPECT_NEAR(rope->getDistance(), 0.5f, 0.03f);
    for (PhysicsKit::Joint* joint : std::initializer_list<PhysicsKit::Joint*>{fixed, d6, hinge, rope})
    {
        Vec3 force, torque;
        joint->getForce(force, torque);
        EXPECT_NEAR(Length(force), 9.81f, 0.5f);
    }
    EXPECT_TRUE(events.broken.empty());
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(PhysicsKitJointTests, JointsBreakAtTheirForceOrTorqueInCreationOrder)
{
    PhysicsKit::RigidDynamic* strongBox = Hanging(0.0f);
    PhysicsKit::FixedJoint* strong = PhysicsKit::CreateFixedJoint(*physics, strongBox, Up(), nullptr, WorldAt(0.0f));
    strong->setBreakForce(100.0f, FLT_MAX);
    PhysicsKit::RigidDynamic* weakBox = Hanging(3.0f);
    PhysicsKit::FixedJoint* weak = PhysicsKit::CreateFixedJoint(*physics, weakBox, Up(), nullptr, WorldAt(3.0f));
    weak->setBreakForce(5.0f, FLT_MAX);
    // Held off centre, the box twists its joint: the torque breaks it.
    PhysicsKit::RigidDynamic* leverBox = Hanging(6.0f);
    PhysicsKit::FixedJoint* lever =
        PhysicsKit::CreateFixedJoint(*physics, leverBox, {{}, {1.0f, 0.0f, 0.0f}}, nullptr, {{}, {7.0f, 5.0f, 0.0f}});
    lever->setBreakForce(FLT_MAX, 2.0f);
    Step(30);
    ASSERT_EQ(events.broken.size(), 2u);
    EXPECT_EQ(events.broken[0], weak);
    EXPECT_EQ(events.broken[1], lever);
    EXPECT_NE(weak->getConstraintFlags() & PhysicsKit::kConstraintBroken, 0u);
    EXPECT_EQ(strong->getConstraintFlags() & PhysicsKit::kConstraintBroken, 0u);
    EXPECT_NEAR(strongBox->getGlobalPose().p.y, 5.0f, 0.02f);
    EXPECT_LT(weakBox->getGlobalPose().p.y, 4.0f);
    EXPECT_LT(leverBox->getGlobalPose().p.y, 4.0f);
    events.broken.clear();
    Step(10);
    EXPECT_TRUE(events.broken.empty());
}

TEST_F(PhysicsKitJointTests, ReleasingAnActorDisablesItsJointsAndSetActorsRevivesThem)
{
    PhysicsKit::RigidDynamic* top = Hanging(0.0f);
    PhysicsKit::FixedJoint* anchor = PhysicsKit::CreateFixedJoint(*physics, top, Up(), nullptr, WorldAt(0.0f));
    PhysicsKit::RigidDynamic* bottom = physics->createRigidDynamic({{}, {0.0f, 4.0f, 0.0f}});
    bottom->createShape(PhysicsKit::Geometry::Sphere(0.25f), nullptr);
    scene->addActor(*bottom);
    PhysicsKit::RevoluteJoint* link = PhysicsKit::CreateRevoluteJoint(*physics, top, {{}, {0, -0.5f, 0}}, bottom, {{}, {0, 0.5f, 0}});
    Step(10);
    EXPECT_NEAR(bottom->getGlobalPose().p.y, 4.0f, 0.05f);
    top->release();
    PhysicsKit::RigidActor* a0 = nullptr;
    PhysicsKit::RigidActor* a1 = nullptr;
    link->getActors(a0, a1);
    EXPECT_EQ(a0, nullptr);
    EXPECT_EQ(a1, bottom);
    Step(30);
    EXPECT_LT(bottom->getGlobalPose().p.y, 3.0f);
    // Tied to the world again where it is now.
    const float y = bottom->getGlobalPose().p.y;
    link->setActors(nullptr, bottom);
    link->setLocalPose(PhysicsKit::kJointActor0, {{}, {0.0f, y + 0.5f, 0.0f}});
    bottom->setLinearVelocity({0, 0, 0});
    Step(30);
    EXPECT_NEAR(bottom->getGlobalPose().p.y, y, 0.05f);
    // With both its actors gone the joint carries nothing.
    bottom->release();
    PhysicsKit::Vec3 force{1, 1, 1};
    PhysicsKit::Vec3 torque{1, 1, 1};
    link->getForce(force, torque);
    EXPECT_EQ(force.x, 0.0f);
    EXPECT_EQ(force.y, 0.0f);
    EXPECT_EQ(torque.z, 0.0f);
    anchor->release();
    link->release();
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(PhysicsKitJointTests, SixAxisMotionsLimitsAndDrives)
{
    // Free along y within a 0.5 m limit: the box drops by the limit and stops.
    PhysicsKit::RigidDynamic* slider = Hanging(0.0f);
    PhysicsKit::D6Joint* rail = PhysicsKit::CreateD6Joint(*physics, slider, Up(), nullptr, WorldAt(0.0f));
    rail->setMotion(PhysicsKit::kD6Y, PhysicsKit::kD6Limited);
    rail->setLinearLimit(PhysicsKit::JointLinearLimit(0.5f));
    // A drive that holds a free axis at its target: the world's frame 0.25 m below the box's, so the
    // box is held 0.25 m above where the frames meet (a little less under its weight).
    PhysicsKit::RigidDynamic* driven = Hanging(3.0f);
    PhysicsKit::D6Joint* spring = PhysicsKit::CreateD6Joint(*physics, driven, Up(), nullptr, WorldAt(3.0f));
    spring->setMotion(PhysicsKit::kD6Y, PhysicsKit::kD6Free);
    spring->setDrive(PhysicsKit::kD6DriveY, PhysicsKit::D6JointDrive(2000.0f, 100.0f, FLT_MAX));
    spring->setDrivePosition({{}, {0.0f, -0.25f, 0.0f}});
    Step(180);
    EXPECT_NEAR(slider->getGlobalPose().p.y, 4.5f, 0.05f);
    EXPECT_NEAR(driven->getGlobalPose().p.y, 5.0f + 0.25f, 0.06f);
    EXPECT_NEAR(driven->getGlobalPose().p.x, 3.0f, 0.01f);
    EXPECT_EQ(rail->getMotion(PhysicsKit::kD6Y), PhysicsKit::kD6Limited);
}

TEST_F(PhysicsKitJointTests, ProjectionPullsAStretchedJointBack)
{
    PhysicsKit::RigidDynamic* box = Hanging(0.0f);
    PhysicsKit::FixedJoint* weld = PhysicsKit::CreateFixedJoint(*physics, box, Up(), nullptr, WorldAt(0.0f));
    weld->setConstraintFlag(PhysicsKit::kConstraintProjectToActor1, true);
    weld->setProjectionLinearTolerance(0.1f);
    box->setGlobalPose({{}, {0.0f, 2.0f, 0.0f}});
    Step(1);
    EXPECT_NEAR(box->getGlobalPose().p.y, 5.0f, 0.11f);
}

TEST_F(PhysicsKitJointTests, InvalidJointParametersAreRefused)
{
    PhysicsKit::RigidDynamic* box = Hanging(0.0f);
    errors.reports.clear();
    EXPECT_EQ(PhysicsKit::CreateFixedJoint(*physics, nullptr, {}, nullptr, {}), nullptr);
    EXPECT_EQ(PhysicsKit::CreateFixedJoint(*physics, box, {{}, {std::nanf(""), 0, 0}}, nullptr, {}), nullptr);
    PhysicsKit::RevoluteJoint* hinge = PhysicsKit::CreateRevoluteJoint(*physics, box, Up(), nullptr, WorldAt(0.0f));
    hinge->setLimit(PhysicsKit::JointAngularLimitPair(1.0f, -1.0f));
    hinge->setBreakForce(-1.0f, 1.0f);
    for (const Report& r : errors.reports)
        EXPECT_EQ(r.code, PhysicsKit::kInvalidParameter);
    EXPECT_GE(errors.reports.size(), 4u);
    float force = 0, torque = 0;
    hinge->getBreakForce(force, torque);
    EXPECT_EQ(force, FLT_MAX);
    hinge->release();
}

TEST_F(PhysicsKitJointTests, ClearingTheBrokenFlagRepairsAJointBetweenTwoBodies)
{
    // The lower box hangs from the upper one by a weak weld: its weight breaks it.
    PhysicsKit::RigidDynamic* top = Hanging(0.0f);
    PhysicsKit::CreateFixedJoint(*physics, top, Up(), nullptr, WorldAt(0.0f));
    PhysicsKit::RigidDynamic* bottom = physics->createRigidDynamic({{}, {0.0f, 4.0f, 0.0f}});
    bottom->createShape(PhysicsKit::Geometry::Box({0.25f, 0.25f, 0.25f}), nullptr);
    scene->addActor(*bottom);
    PhysicsKit::FixedJoint* weld = PhysicsKit::CreateFixedJoint(*physics, top, {{}, {0, -0.5f, 0}}, bottom, {{}, {0, 0.5f, 0}});
    weld->setBreakForce(5.0f, FLT_MAX);
    Step(2);
    ASSERT_EQ(events.broken.size(), 1u);
    EXPECT_EQ(events.broken[0], weld);
    // Put back without its load and repaired: it holds and stays whole.
    events.broken.clear();
    bottom->setActorFlag(PhysicsKit::kActorDisableGravity, true);
    bottom->setGlobalPose({{}, {0.0f, 4.0f, 0.0f}});
    bottom->setLinearVelocity({0, 0, 0});
    bottom->setAngularVelocity({0, 0, 0});
    weld->setConstraintFlag(PhysicsKit::kConstraintBroken, false);
    Step(10);
    EXPECT_TRUE(events.broken.empty());
    EXPECT_EQ(weld->getConstraintFlags() & PhysicsKit::kConstraintBroken, 0u);
    // Made strong enough for the weight, the repaired weld carries it again.
    weld->setBreakForce(FLT_MAX, FLT_MAX);
    bottom->setActorFlag(PhysicsKit::kActorDisableGravity, false);
    Step(30);
    EXPECT_TRUE(events.broken.empty());
    EXPECT_NEAR(bottom->getGlobalPose().p.y, 4.0f, 0.02f);
}

TEST_F(PhysicsKitJointTests, AJointBreaksOnlyPastItsForceOrItsTorque)
{
    // Welded at its centre under a pure twist: the weld's force limit does not apply to the
    // torque it carries.
    PhysicsKit::RigidDynamic* twisted = Hanging(0.0f);
    PhysicsKit::FixedJoint* twist = PhysicsKit::CreateFixedJoint(*physics, twisted, {}, nullptr, {{}, {0.0f, 5.0f, 0.0f}});
    twist->setBreakForce(100.0f, FLT_MAX);
    // A break force of 0 with no load at all.
    PhysicsKit::RigidDynamic* idle = Hanging(3.0f);
    idle->setActorFlag(PhysicsKit::kActorDisableGravity, true);
    PhysicsKit::FixedJoint* unloaded = PhysicsKit::CreateFixedJoint(*physics, idle, {}, nullptr, {{}, {3.0f, 5.0f, 0.0f}});
    unloaded->setBreakForce(0.0f, FLT_MAX);
    for (int i = 0; i < 30; ++i)
    {
        twisted->addTorque({0.0f, 0.0f, 500.0f});
        Step(1);
    }
    EXPECT_TRUE(events.broken.empty());
    Vec3 force, torque;
    twist->getForce(force, torque);
    EXPECT_NEAR(Length(force), 9.81f, 0.5f);
    EXPECT_NEAR(Length(torque), 500.0f, 25.0f);
    EXPECT_NEAR(twisted->getGlobalPose().p.y, 5.0f, 0.02f);
    // Past its torque limit the same twist breaks it.
    twist->setBreakForce(100.0f, 400.0f);
    twisted->addTorque({0.0f, 0.0f, 500.0f});
    Step(1);
    ASSERT_EQ(events.broken.size(), 1u);
    EXPECT_EQ(events.broken[0], twist);
    EXPECT_EQ(unloaded->getConstraintFlags() & PhysicsKit::kConstraintBroken, 0u);
}

TEST_F(PhysicsKitJointTests, AWorldJointHoldsInTheSceneItsBodyIsSimulatedIn)
{
    // Joined to the world while in a first scene with no shape yet, so never simulated there;
    // that scene goes, and the body is simulated in the fixture's scene.
    allocator.poisonFreed = true;
    PhysicsKit::Scene* first = CreateScene(inlineDispatcher);
    PhysicsKit::RigidDynamic* box = physics->createRigidDynamic({{}, {0.0f, 5.0f, 0.0f}});
    first->addActor(*box);
    PhysicsKit::FixedJoint* weld = PhysicsKit::CreateFixedJoint(*physics, box, Up(), nullptr, WorldAt(0.0f));
    first->release();
    box->createShape(PhysicsKit::Geometry::Box({0.25f, 0.25f, 0.25f}), nullptr);
    scene->addActor(*box);
    Step(30);
    const Vec3 position = box->getGlobalPose().p;
    EXPECT_NEAR(position.x, 0.0f, 0.02f);
    EXPECT_NEAR(position.y, 5.0f, 0.02f);
    Vec3 force, torque;
    weld->getForce(force, torque);
    EXPECT_NEAR(Length(force), 9.81f, 0.5f);
    EXPECT_TRUE(events.broken.empty());
}
