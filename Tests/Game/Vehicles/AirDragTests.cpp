#include "Game/Vehicles/AirDrag.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/SphereCollider.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Vehicles/VehicleTestParts.h"

#include <gtest/gtest.h>

namespace
{
namespace ME = MirelEngine;
using Mirel::ScriptRuntime::Ref;
using ME::Vector3;

// Bodies without gravity in a physics world: between a component's fixed step, called by hand, and
// one physics step only the drag changes their velocities.
class AirDragTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_World.Install();
    }

    void TearDown() override
    {
        FrameworkTest::TearDown();
        m_World.Uninstall();
    }

    Ref<ME::Rigidbody> Body(const Ref<ME::GameObject>& object, float mass, Vector3 velocity)
    {
        // Apart from each other, so that no two shapes touch.
        object->get_transform()->set_position(Vector3{0.0f, 5.0f * float(m_Placed++), 0.0f});
        object->AddComponent<ME::SphereCollider>();
        Ref<ME::Rigidbody> body = vehicle_test::FloatingBody(object, mass);
        body->set_velocity(velocity);
        return body;
    }

    // The velocity change of one physics step, in units of the step.
    static Vector3 ChangePerStep(const Ref<ME::Rigidbody>& body, Vector3 before)
    {
        return (body->get_velocity() - before) / ME::Time::get_fixedDeltaTime();
    }

    static void ExpectNear(Vector3 actual, Vector3 expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f);
        EXPECT_NEAR(actual.y, expected.y, 1e-3f);
        EXPECT_NEAR(actual.z, expected.z, 1e-3f);
    }

    framework_test::PhysicsWorld m_World;
    int m_Placed = 0;
};

TEST_F(AirDragTest, TheDragOpposesTheVelocityLinearlyAndQuadraticallyInSpeed)
{
    struct Case
    {
        Vector3 velocity;
        float a, b;
        Vector3 expected;
    };
    const Case cases[] = {
        {{10.0f, 0.0f, 0.0f}, 0.1f, 0.01f, {-2.0f, 0.0f, 0.0f}},
        // Speed 5: 0.2 * 5 + 0.04 * 25 = 2 against the direction.
        {{0.0f, -3.0f, 4.0f}, 0.2f, 0.04f, {0.0f, 1.2f, -1.6f}},
        {{0.0f, 0.0f, -2.0f}, 0.0f, 1.0f, {0.0f, 0.0f, 4.0f}},
        // At rest: the normalised zero vector is zero, whatever the coefficients.
        {{0.0f, 0.0f, 0.0f}, 0.5f, 0.5f, {0.0f, 0.0f, 0.0f}},
        {{10.0f, 0.0f, 0.0f}, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.velocity.x << " " << c.velocity.y << " " << c.velocity.z);
        ExpectNear(Game::AirDragVector(c.velocity, c.a, c.b), c.expected);
    }
}

TEST_F(AirDragTest, OneBodyIsSlowedAsAnAccelerationOrAsAForce)
{
    struct Case
    {
        float a, b;
        bool asAcceleration;
        Vector3 velocity;
        Vector3 expectedChange;
    };
    // A body of mass 2: as a force the drag changes its velocity by half.
    const Case cases[] = {
        {0.1f, 0.01f, true, {10.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}},
        {0.1f, 0.01f, false, {10.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
        {0.0f, 0.0f, true, {10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {0.1f, 0.01f, true, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.asAcceleration);
        Ref<ME::GameObject> object = MakeGameObject("Crate");
        Ref<ME::Rigidbody> body = Body(object, 2.0f, c.velocity);
        Ref<Game::AirDrag> drag = AddScript<Game::AirDrag>(object);
        drag->linearDrag = c.a;
        drag->quadraticDrag = c.b;
        drag->asAcceleration = c.asAcceleration;
        drag->Start();
        ASSERT_EQ(drag->body.Get(), body.Get());
        drag->FixedUpdate();
        GetPhysicsManager().FixedUpdate();
        ExpectNear(ChangePerStep(body, c.velocity), c.expectedChange);
        ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
    }
    EXPECT_EQ(TakeLog(), "");
}

// The group on a vehicle's child slows every body under the root, each by its own mass when the drag
// is an acceleration; a body outside the root is left alone, and a part destroyed since start-up
// (still in the list) stops none of the others.
TEST_F(AirDragTest, TheGroupSlowsEveryBodyUnderTheRootByItsMass)
{
    const Vector3 velocity{10.0f, 0.0f, 0.0f};
    for (bool asAcceleration : {true, false})
    {
        SCOPED_TRACE(asAcceleration);
        Ref<ME::GameObject> root = MakeGameObject("Car");
        // First in the engine's order, so that the bodies after it show the step went on.
        Ref<ME::GameObject> bumper = MakeGameObject("Bumper", root);
        Body(bumper, 1.0f, velocity);
        Ref<ME::Rigidbody> heavy = Body(MakeGameObject("Body", root), 4.0f, velocity);
        Ref<ME::GameObject> wheel = MakeGameObject("Wheel", root);
        Ref<ME::Rigidbody> light = Body(wheel, 1.0f, velocity);
        Ref<ME::GameObject> axle = MakeGameObject("Axle", wheel);
        Ref<ME::Rigidbody> axleBody = Body(axle, 1.0f, velocity);
        Ref<ME::Rigidbody> other = Body(MakeGameObject("Other"), 1.0f, velocity);
        Ref<Game::AirDragGroup> group = AddScript<Game::AirDragGroup>(MakeGameObject("Drag", wheel));
        group->linearDrag = 0.1f;
        group->quadraticDrag = 0.01f;
        group->asAcceleration = asAcceleration;
        group->Start();
        ASSERT_EQ(group->bodies->GetLength(), 4);
        ASSERT_EQ(group->bodies->operator[](0)->get_gameObject().Get(), bumper.Get());
        ME::Object::DestroyImmediate(Ref<ME::Object>(bumper.Get()), false);

        group->FixedUpdate();
        GetPhysicsManager().FixedUpdate();
        // D = (-2, 0, 0): as an acceleration both bodies lose the same; as a force the body of 4
        // loses a quarter of what the body of 1 does.
        ExpectNear(ChangePerStep(light, velocity), {-2.0f, 0.0f, 0.0f});
        ExpectNear(ChangePerStep(heavy, velocity), {asAcceleration ? -2.0f : -0.5f, 0.0f, 0.0f});
        ExpectNear(ChangePerStep(axleBody, velocity), {-2.0f, 0.0f, 0.0f});
        ExpectNear(ChangePerStep(other, velocity), {0.0f, 0.0f, 0.0f});
        ME::Object::DestroyImmediate(Ref<ME::Object>(root.Get()), false);
        ME::Object::DestroyImmediate(Ref<ME::Object>(other->get_gameObject().Get()), false);
    }
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
