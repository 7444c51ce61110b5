/*
 * Checks what a rigid-body engine does as seen from outside: touch and trigger reports, refused
 * input, force modes, mass properties, kinematic motion, materials, threading and swept motion.
 * The fixture-based tests place bodies with AddBox, advance the scene with Step, and read what the
 * engine reported from the events and errors members. Those collections fill up across calls, so a
 * test clears them before the stretch it wants to judge. The foundation test builds its own
 * allocator, error sink and foundation, because it makes creation fail on purpose and changes the
 * error level.
 */
#include "Tests/Platform/PhysicsKit/PhysicsKitTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace kittest;
using PhysicsKit::Vec3;

namespace
{
float Speed(const PhysicsKit::RigidDynamic& body)
{
    const Vec3 v = body.getLinearVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

constexpr uint32_t kFound = PhysicsKit::kPairNotifyTouchFound;
constexpr uint32_t kPersists = PhysicsKit::kPairNotifyTouchPersists;
constexpr uint32_t kLost = PhysicsKit::kPairNotifyTouchLost;
} // namespace

using PhysicsKitSceneTests = KitFixture;

TEST_F(PhysicsKitSceneTests, BoxComesToRestOnStaticBoxAndReportsTheTouch)
{
    PhysicsKit::RigidActor* ground = AddBox(0.0f, false);
    auto* box = static_cast<PhysicsKit::RigidDynamic*>(AddBox(3.0f, true));
    bool found = false;
    bool persisted = false;
    for (int i = 0; i < 120; ++i)
    {
        // Cleared every step, so the checks below see just the events of step i. events.impulse is
        // a separate member that this call leaves alone, and it is read after the loop.
        events.events.clear();
        Step();
        for (const Event& e : events.events)
        {
            EXPECT_EQ(e.kind, "contact");
            EXPECT_EQ(e.actor0, ground->getCreationIndex());
            EXPECT_EQ(e.actor1, box->getCreationIndex());
            // A found report after a persisted one would mean that the touch broke and was made
            // anew, which a settling box must not do.
            EXPECT_FALSE(persisted && e.events == kFound) << "found again at step " << i;
            if (e.events == kFound)
            {
                EXPECT_FALSE(found);
                found = true;
                EXPECT_GT(e.points, 0u);
            }
            if (e.events == kPersists)
            {
                EXPECT_TRUE(found);
                persisted = true;
            }
            EXPECT_NE(e.events, kLost) << "at step " << i;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(persisted);
    EXPECT_NEAR(box->getGlobalPose().p.y - ground->getGlobalPose().p.y, 1.0f, 0.02f);
    EXPECT_LT(Speed(*box), 0.01f);
    // The resting box is held up: the solver's impulses are reported with the points, along the
    // pair's normal, which points from the second shape (the box) to the first.
    EXPECT_LT(events.impulse, 0.0);
    EXPECT_TRUE(errors.reports.empty());
}

TEST_F(PhysicsKitSceneTests, SuppressedPairReportsNothingAndPassesThrough)
{
    // Heights and step count match the resting test above. The third argument, 16, is the one
    // difference in the scene, so it alone accounts for the missing reports and the fall below -5.
    AddBox(0.0f, false, 16);
    auto* box = static_cast<PhysicsKit::RigidDynamic*>(AddBox(3.0f, true));
    Step(120);
    EXPECT_TRUE(events.events.empty());
    EXPECT_LT(box->getGlobalPose().p.y, -5.0f);
}

TEST_F(PhysicsKitSceneTests, TriggerReportsFoundAndLostButDoesNotHold)
{
    PhysicsKit::RigidActor* trigger = AddBox(0.0f, false);
    PhysicsKit::Shape* shape = nullptr;
    trigger->getShapes(&shape, 1);
    // Simulation goes off before trigger goes on, so the shape never carries both flags at once.
    shape->setFlag(PhysicsKit::kShapeSimulation, false);
    shape->setFlag(PhysicsKit::kShapeTrigger, true);
    PhysicsKit::RigidActor* box = AddBox(2.0f, true);
    Step(120);
    const std::vector<Event> expected = {
        {"trigger", trigger->getCreationIndex(), box->getCreationIndex(), kFound, 0, 0},
        {"trigger", trigger->getCreationIndex(), box->getCreationIndex(), kLost, 0, 0},
    };
    // Compares the events of all 120 steps, so order and number count: a persisted report while
    // the box crosses the trigger would fail it.
    EXPECT_EQ(events.events, expected);
    EXPECT_LT(box->getGlobalPose().p.y, -5.0f);
}

TEST_F(PhysicsKitSceneTests, DetachedShapeAndReleasedActorEndTheirTouchesWithRemovedFlags)
{
    // Centre -4.5 and half size 5 put the ground's top at 0.5, exactly where the undersides of the
    // two boxes lie (1.0 - 0.5). They touch from the start, so five steps are enough to get the
    // first reports out of the way.
    PhysicsKit::RigidActor* ground = AddBox(-4.5f, false, 0, 5.0f);
    PhysicsKit::RigidActor* first = AddBox(1.0f, true, 0, 0.5f, -2.0f);
    PhysicsKit::RigidActor* second = AddBox(1.0f, true, 0, 0.5f, 2.0f);
    Step(5);
    events.events.clear();
    PhysicsKit::Shape* shape = nullptr;
    first->getShapes(&shape, 1);
    first->detachShape(*shape);
    // Read before release(), as second must not be used afterwards. The value goes only into the
    // failure message; the event for the released actor is expected to carry index 0.
    const uint64_t secondIndex = second->getCreationIndex();
    second->release();
    Step();
    const std::vector<Event> expected = {
        {"contact", ground->getCreationIndex(), first->getCreationIndex(), kLost, PhysicsKit::kContactPairRemovedShape1, 0},
        {"contact", ground->getCreationIndex(), 0, kLost, PhysicsKit::kContactPairRemovedShape1, 0},
    };
    EXPECT_EQ(events.events, expected) << secondIndex;
    EXPECT_EQ(scene->getNbActors(PhysicsKit::kSelectRigidDynamic), 1u);
}

TEST_F(PhysicsKitSceneTests, NonFiniteInputsAreRefusedWithInvalidParameter)
{
    auto* box = static_cast<PhysicsKit::RigidDynamic*>(AddBox(3.0f, true));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    box->setLinearVelocity({1.0f, 2.0f, 3.0f});
    const PhysicsKit::Transform before = box->getGlobalPose();
    struct Case
    {
        const char* what;
        void (*call)(PhysicsKit::RigidDynamic&, float);
    };
    const Case cases[] = {
        {"pose", [](PhysicsKit::RigidDynamic& b, float v) { b.setGlobalPose({{}, {v, 0, 0}}); }},
        {"rotation", [](PhysicsKit::RigidDynamic& b, float v) { b.setGlobalPose({{v, 0, 0, 1}, {}}); }},
        {"velocity", [](PhysicsKit::RigidDynamic& b, float v) { b.setLinearVelocity({0, v, 0}); }},
        {"angular velocity", [](PhysicsKit::RigidDynamic& b, float v) { b.setAngularVelocity({v, 0, 0}); }},
        {"force", [](PhysicsKit::RigidDynamic& b, float v) { b.addForce({0, 0, v}); }},
        {"torque", [](PhysicsKit::RigidDynamic& b, float v) { b.addTorque({0, 0, v}, PhysicsKit::kImpulse); }},
        {"force at point", [](PhysicsKit::RigidDynamic& b, float v) { PhysicsKit::RigidBodyExt::addForceAtPos(b, {1, 0, 0}, {0, v, 0}); }},
        {"mass", [](PhysicsKit::RigidDynamic& b, float v) { b.setMass(v); }},
        {"inertia", [](PhysicsKit::RigidDynamic& b, float v) { b.setMassSpaceInertiaTensor({1, v, 1}); }},
        {"mass frame", [](PhysicsKit::RigidDynamic& b, float v) { b.setCMassLocalPose({{}, {0, v, 0}}); }},
        {"damping", [](PhysicsKit::RigidDynamic& b, float v) { b.setLinearDamping(v); }},
    };
    for (const Case& c : cases)
    {
        for (float bad : {nan, inf, -inf})
        {
            errors.reports.clear();
            c.call(*box, bad);
            // ASSERT stops the test before reports[0] is read from an empty vector. Exactly one
            // report also means that a helper such as addForceAtPos must not complain twice about
            // one bad input.
            ASSERT_EQ(errors.reports.size(), 1u) << c.what << " " << bad;
            EXPECT_EQ(errors.reports[0].code, PhysicsKit::kInvalidParameter) << c.what;
        }
    }
    const PhysicsKit::Transform after = box->getGlobalPose();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
    EXPECT_EQ(box->getLinearVelocity().y, 2.0f);
    EXPECT_EQ(box->getMass(), 1.0f);
    EXPECT_EQ(box->getMassSpaceInertiaTensor().y, 1.0f);
    errors.reports.clear();
    // Refused forces and torques are not read back above, so stepping brings them to light: a
    // stored NaN would spread into the pose.
    Step(10);
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_TRUE(std::isfinite(box->getGlobalPose().p.y));
}

TEST_F(PhysicsKitSceneTests, ForceModesChangeVelocityAsTheirKindSays)
{
    // Without gravity, one step of 0.1 s from rest with a 2 kg body.
    scene->setGravity({0, 0, 0});
    struct Case
    {
        PhysicsKit::ForceMode mode;
        float expected;
    };
    const Case cases[] = {
        {PhysicsKit::kForce, 0.1f * 4.0f / 2.0f},
        {PhysicsKit::kImpulse, 4.0f / 2.0f},
        {PhysicsKit::kVelocityChange, 4.0f},
        {PhysicsKit::kAcceleration, 0.1f * 4.0f},
    };
    for (const Case& c : cases)
    {
        auto* body = static_cast<PhysicsKit::RigidDynamic*>(AddBox(10.0f, true, 0, 0.5f, 5.0f * float(c.mode)));
        body->setMass(2.0f);
        body->addForce({4.0f, 0, 0}, c.mode);
        Step(1, 0.1f);
        EXPECT_NEAR(body->getLinearVelocity().x, c.expected, 1e-5f) << c.mode;
        Step(1, 0.1f);
        // Forces last one step only.
        EXPECT_NEAR(body->getLinearVelocity().x, c.expected, 1e-5f) << c.mode;
        body->release();
    }
}

TEST_F(PhysicsKitSceneTests, DampingIsUnclampedAndInfiniteInertiaHoldsAnAxis)
{
    scene->setGravity({0, 0, 0});
    auto* body = static_cast<PhysicsKit::RigidDynamic*>(AddBox(10.0f, true));
    body->setLinearDamping(5.0f);
    body->setLinearVelocity({10.0f, 0, 0});
    Step(1, 0.1f);
    // Velocity is scaled by 1 - damping * dt: 1 - 5 * 0.1 = 0.5 turns 10 into 5, where exponential
    // decay would give about 6.07. With damping 50 the factor would be -4, and the body must stop
    // at 0 rather than reverse.
    EXPECT_NEAR(body->getLinearVelocity().x, 5.0f, 1e-4f);
    body->setLinearDamping(50.0f);
    Step(1, 0.1f);
    EXPECT_EQ(body->getLinearVelocity().x, 0.0f);

    // Zero inertia marks an axis that cannot be turned. The same impulse of 5 leaves x at 0 and
    // gives y 5 / 1 = 5, and it must do so at once, as no step runs before the reads.
    body->setMassSpaceInertiaTensor({0.0f, 1.0f, 1.0f});
    body->addTorque({5.0f, 5.0f, 0.0f}, PhysicsKit::kImpulse);
    EXPECT_EQ(body->getAngularVelocity().x, 0.0f);
    EXPECT_NEAR(body->getAngularVelocity().y, 5.0f, 1e-5f);
}

TEST_F(PhysicsKitSceneTests, MassFromShapesPutsTheCentreBetweenThem)
{
    PhysicsKit::RigidDynamic* body = physics->createRigidDynamic({});
    body->createShape(PhysicsKit::Geometry::Box({0.5f, 0.5f, 0.5f}), nullptr, {{}, {-1.0f, 0, 0}});
    body->createShape(PhysicsKit::Geometry::Box({0.5f, 0.5f, 0.5f}), nullptr, {{}, {1.0f, 0, 0}});
    ASSERT_TRUE(PhysicsKit::RigidBodyExt::updateMassAndInertia(*body, 10.0f));
    // Each box has volume 1, so density 10 gives mass 10 apiece, and equal masses at x = -1 and x
    // = 1 balance at 0.
    EXPECT_NEAR(body->getMass(), 20.0f, 1e-4f);
    EXPECT_NEAR(body->getCMassLocalPose().p.x, 0.0f, 1e-6f);
    // About x each box has m/6 * 2 = 10/6 * 2 ... in sum 2 * (10/6); across, the offsets add m * d^2.
    const Vec3 inertia = body->getMassSpaceInertiaTensor();
    EXPECT_NEAR(inertia.x, 2.0f * 10.0f / 6.0f, 1e-3f);
    EXPECT_NEAR(inertia.y, 2.0f * (10.0f / 6.0f + 10.0f), 1e-3f);
    ASSERT_TRUE(PhysicsKit::RigidBodyExt::setMassAndUpdateInertia(*body, 4.0f));
    EXPECT_NEAR(body->getMass(), 4.0f, 1e-5f);
    const PhysicsKit::Bounds3 bounds = body->getWorldBounds(1.0f);
    EXPECT_NEAR(bounds.minimum.x, -1.5f, 1e-4f);
    EXPECT_NEAR(bounds.maximum.x, 1.5f, 1e-4f);
    body->release();
}

TEST_F(PhysicsKitSceneTests, KinematicBodyReachesItsTargetAndPushes)
{
    auto* pusher = static_cast<PhysicsKit::RigidDynamic*>(AddBox(0.5f, true, 0, 0.5f, -3.0f));
    pusher->setRigidBodyFlag(PhysicsKit::kBodyKinematic, true);
    AddBox(-0.5f, false, 0, 0.5f, 0.0f);
    AddBox(-0.5f, false, 0, 0.5f, 1.0f);
    auto* box = static_cast<PhysicsKit::RigidDynamic*>(AddBox(0.5f, true, 0, 0.45f, 0.0f));
    for (int i = 1; i <= 60; ++i)
    {
        // Targets advance by 0.05 from -2.95 to 0. The pusher's face runs 0.5 ahead of its centre,
        // so it meets the box's near side at -0.45 when i = 41.
        pusher->setKinematicTarget({{}, {-3.0f + 0.05f * float(i), 0.5f, 0.0f}});
        Step();
    }
    EXPECT_FLOAT_EQ(pusher->getGlobalPose().p.x, 0.0f);
    // The pusher's face ends at 0.5 and the box's half size is 0.45, so its centre belongs near
    // 0.95 or beyond; 0.9 allows for slight overlap.
    EXPECT_GT(box->getGlobalPose().p.x, 0.9f);
}

TEST(PhysicsKitFoundationTests, ErrorLevelDropsMaskedCodesAndVersionsMustMatch)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    EXPECT_EQ(PhysicsKit::CreateFoundation(0x03020000, allocator, errors), nullptr);
    ASSERT_EQ(errors.reports.size(), 1u);
    PhysicsKit::Foundation* foundation = PhysicsKit::CreateFoundation(PhysicsKit::kVersion, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    // The first foundation is still alive, so even valid arguments are refused: only one may exist
    // at a time.
    EXPECT_EQ(PhysicsKit::CreateFoundation(PhysicsKit::kVersion, allocator, errors), nullptr);
    // The level is a mask of codes to let through. With kInvalidParameter cleared, the NaN pose
    // below is still refused with null; just its report is dropped.
    foundation->setErrorLevel(uint32_t(~(PhysicsKit::kDebugWarning | PhysicsKit::kPerformanceWarning | PhysicsKit::kInvalidParameter)));
    PhysicsKit::Physics* physics = PhysicsKit::CreatePhysics(PhysicsKit::kVersion, *foundation, {});
    errors.reports.clear();
    EXPECT_EQ(physics->createRigidDynamic({{}, {std::nanf(""), 0, 0}}), nullptr);
    EXPECT_TRUE(errors.reports.empty());
    foundation->setErrorLevel(0xffffffffu);
    EXPECT_EQ(physics->createRigidDynamic({{}, {std::nanf(""), 0, 0}}), nullptr);
    EXPECT_EQ(errors.reports.size(), 1u);
    physics->release();
    foundation->release();
    EXPECT_GT(allocator.allocations.load(), 0);
}

TEST_F(PhysicsKitSceneTests, MaterialsStopAt65535AndCombineByTheLargerMode)
{
    struct Case
    {
        PhysicsKit::CombineMode a;
        PhysicsKit::CombineMode b;
        float expected;
    };
    const Case cases[] = {
        {PhysicsKit::kCombineAverage, PhysicsKit::kCombineAverage, 0.5f},
        {PhysicsKit::kCombineAverage, PhysicsKit::kCombineMin, 0.2f},
        {PhysicsKit::kCombineMultiply, PhysicsKit::kCombineMin, 0.16f},
        {PhysicsKit::kCombineMultiply, PhysicsKit::kCombineMax, 0.8f},
        {PhysicsKit::kCombineMax, PhysicsKit::kCombineAverage, 0.8f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PhysicsKit::CombineMaterialValues(0.2f, c.a, 0.8f, c.b), c.expected) << c.a << " " << c.b;

    std::vector<PhysicsKit::Material*> made;
    // Ends because createMaterial returns null at the limit. Afterwards all indexes are taken, so
    // the material made after made[10] is released can only receive that freed index, 11.
    while (PhysicsKit::Material* m = physics->createMaterial(0.5f, 0.5f, 0.0f))
        made.push_back(m);
    EXPECT_EQ(physics->getNbMaterials(), 65535u);
    made[10]->release();
    PhysicsKit::Material* again = physics->createMaterial(0.5f, 0.5f, 0.0f);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getIndex(), 11);
    errors.reports.clear();
    defaultMaterial->setRestitution(1.5f);
    EXPECT_EQ(errors.reports.size(), 1u);
}

TEST_F(PhysicsKitSceneTests, FrictionCombineMaxOnTheDefaultMaterialHoldsABoxOnASlope)
{
    // A 30 degree slope needs friction above tan 30 = 0.577 to hold a box at rest: 0.1 and 0.9
    // average to 0.5 and slide, the larger wins with mode 3 and holds.
    for (PhysicsKit::CombineMode mode : {PhysicsKit::kCombineAverage, PhysicsKit::kCombineMax})
    {
        defaultMaterial->setStaticFriction(0.1f);
        defaultMaterial->setDynamicFriction(0.1f);
        defaultMaterial->setFrictionCombineMode(mode);
        PhysicsKit::Material* rough = physics->createMaterial(0.9f, 0.9f, 0.0f);
        const float half = 0.2617994f; // 15 degrees
        // A quaternion holds the sine and cosine of half the angle, so 15 degrees here tilts the
        // slope by 30 about z.
        const PhysicsKit::Quat tilt{0.0f, 0.0f, std::sin(half), std::cos(half)};
        PhysicsKit::RigidStatic* slope = physics->createRigidStatic({tilt, {0, 0, 0}});
        slope->createShape(PhysicsKit::Geometry::Box({10.0f, 0.5f, 10.0f}), rough);
        scene->addActor(*slope);
        // Resting on the slope's top face: one unit along the slope's normal.
        PhysicsKit::RigidDynamic* box = physics->createRigidDynamic({tilt, {-0.5f, 0.8660254f + 0.01f, 0}});
        box->createShape(PhysicsKit::Geometry::Box({0.5f, 0.5f, 0.5f}), nullptr);
        scene->addActor(*box);
        // These steps let the box close its 0.01 gap and settle before measuring starts. With
        // friction 0.5 the net pull is only sin 30 - 0.5 * cos 30 = 0.067 of gravity, hence 60
        // measured steps and a modest 0.2.
        Step(30);
        const PhysicsKit::Transform start = box->getGlobalPose();
        Step(60);
        const float moved = std::fabs(box->getGlobalPose().p.x - start.p.x);
        if (mode == PhysicsKit::kCombineMax)
            EXPECT_LT(moved, 0.01f);
        else
            EXPECT_GT(moved, 0.2f);
        box->release();
        slope->release();
        rough->release();
    }
}

TEST_F(PhysicsKitSceneTests, CompletionTaskRunsAfterTheStepOnAnotherThread)
{
    ThreadDispatcher threads;
    scene->release();
    scene = CreateScene(threads);
    AddBox(0.0f, false);
    AddBox(3.0f, true);
    PhysicsKit::TaskManager& manager = *scene->getTaskManager();
    for (int i = 0; i < 10; ++i)
    {
        DoneTask done;
        done.setContinuation(manager, nullptr);
        ASSERT_TRUE(scene->simulate(1.0f / 60.0f, &done));
        // Given up only after simulate has taken the task as its completion; dropped earlier, this
        // reference could let the task run before the step.
        done.removeReference();
        while (!done.done.load())
            std::this_thread::yield();
        ASSERT_TRUE(scene->fetchResults(true));
        // Joined inside the loop because done lives in this iteration's scope, and no worker may
        // still be using it when it is destroyed.
        threads.Join();
    }
    // A step may not start while one runs.
    errors.reports.clear();
    ASSERT_TRUE(scene->simulate(1.0f / 60.0f));
    EXPECT_FALSE(scene->simulate(1.0f / 60.0f));
    EXPECT_EQ(errors.reports.size(), 1u);
    EXPECT_TRUE(scene->fetchResults(true));
    threads.Join();
}

TEST_F(PhysicsKitSceneTests, GravitySleepAndContinuousDetectionPerBody)
{
    auto* floating = static_cast<PhysicsKit::RigidDynamic*>(AddBox(20.0f, true, 0, 0.5f, 10.0f));
    floating->setActorFlag(PhysicsKit::kActorDisableGravity, true);
    AddBox(-0.5f, false, 0, 0.5f, 0.0f);
    auto* resting = static_cast<PhysicsKit::RigidDynamic*>(AddBox(0.5f, true));
    Step(120);
    EXPECT_EQ(floating->getGlobalPose().p.y, 20.0f);
    EXPECT_TRUE(resting->isSleeping());
    resting->wakeUp();
    EXPECT_FALSE(resting->isSleeping());

    // A small fast sphere against a thin wall: it tunnels through unless it is swept.
    for (bool swept : {false, true})
    {
        PhysicsKit::RigidStatic* wall = physics->createRigidStatic({{}, {30.0f, 5.0f, 0.0f}});
        wall->createShape(PhysicsKit::Geometry::Box({0.05f, 5.0f, 5.0f}), nullptr);
        scene->addActor(*wall);
        PhysicsKit::RigidDynamic* bullet = physics->createRigidDynamic({{}, {25.3f, 5.0f, 0.0f}});
        bullet->createShape(PhysicsKit::Geometry::Sphere(0.05f), nullptr);
        bullet->setActorFlag(PhysicsKit::kActorDisableGravity, true);
        bullet->setRigidBodyFlag(PhysicsKit::kBodyEnableCCD, swept);
        scene->addActor(*bullet);
        // At a sixtieth of a second per step the sphere covers 5 units, from 25.3 to 30.3, while
        // the wall fills just 29.95 to 30.05. No step ends in contact, so only a sweep along the
        // path finds the wall.
        bullet->setLinearVelocity({300.0f, 0.0f, 0.0f});
        Step(3);
        if (swept)
        {
            EXPECT_LT(bullet->getGlobalPose().p.x, 30.0f);
        }
        else
        {
            EXPECT_GT(bullet->getGlobalPose().p.x, 30.0f);
        }
        bullet->release();
        wall->release();
    }
}
