/*
 * Builds bodies with wheel colliders beneath them and checks how the wheels become slots of one
 * vehicle per body, how vehicles are numbered, and how the result behaves when stepped. A wheel
 * added under a body takes a slot in that body's vehicle, and the vehicle lasts until its last
 * wheel is disabled. The tests read this state through the body, the wheel and the global vehicle
 * counts, and they call FixedUpdate before looking at anything that the step refreshes, such as
 * filter stamps, wheel query results and the settled position.
 */
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Platform/PhysicsKit/Vehicle.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Colliders/WheelCollider.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cmath>
#include <vector>

using namespace dynamicstest;

namespace
{
class WheelColliderTests : public PhysicsManagerFixture
{
protected:
    // A body with a box of its own; gravity on.
    Rigidbody& NewBody(const char* name, const Vector3f& position)
    {
        GameObject& gameObject = NewGameObject(name);
        gameObject.GetTransform().SetPosition(position);
        // The body is added before the box, so the box joins an existing body. The box is 2 wide
        // and 3 long, which puts its corners at 1 and 1.5 from the centre, matching kCorners.
        auto* body = static_cast<Rigidbody*>(AddComponent(gameObject, Rigidbody::kClassID));
        auto* box = static_cast<BoxCollider*>(AddComponent(gameObject, BoxCollider::kClassID));
        box->SetSize(Vector3f(2.0f, 0.4f, 3.0f));
        return *body;
    }

    // The wheel sits on a child object and belongs to the body above it. Its local position is set
    // before the component is added, so the wheel is created where it is meant to be.
    WheelCollider& NewWheel(GameObject& parent, const Vector3f& localPosition)
    {
        GameObject& gameObject = NewGameObject("wheel", &parent);
        gameObject.GetTransform().SetLocalPosition(localPosition);
        return *static_cast<WheelCollider*>(AddComponent(gameObject, WheelCollider::kClassID));
    }

    // Reads the filter data of the actor's first shape only. The body needs an actor with at least
    // one shape, which the box from NewBody provides.
    PhysicsKit::FilterData ShapeQueryData(const Rigidbody& body)
    {
        PhysicsKit::Shape* shape = nullptr;
        body.GetActor()->getShapes(&shape, 1);
        return shape->getQueryFilterData();
    }
};

const Vector3f kCorners[] = {{-1.0f, 0.0f, 1.5f}, {1.0f, 0.0f, 1.5f}, {-1.0f, 0.0f, -1.5f}, {1.0f, 0.0f, -1.5f}};
} // namespace

TEST_F(WheelColliderTests, AWheelNeedsABodyAndABodyTakesTwentyWheels)
{
    {
        // The inner scope ends this capture before the second half starts its own, so each message
        // is looked for only among the lines of its own case.
        LogCapture log;
        GameObject& loose = NewGameObject("loose");
        WheelCollider& wheel = *static_cast<WheelCollider*>(AddComponent(loose, WheelCollider::kClassID));
        // Without a body above it the wheel still exists as a component, but it holds no slot and
        // reports no body.
        EXPECT_EQ(wheel.GetSlot(), -1);
        EXPECT_EQ(wheel.GetAttachedRigidbody(), nullptr);
        EXPECT_NE(log.Text().find("WheelCollider requires an attached Rigidbody to function."), std::string::npos);
    }
    Rigidbody& body = NewBody("car", Vector3f(0.0f, 5.0f, 0.0f));
    std::vector<WheelCollider*> wheels;
    for (int i = 0; i < 20; ++i)
        wheels.push_back(&NewWheel(body.GetGameObject(), Vector3f(float(i % 2), 0.0f, float(i / 2))));
    // Slots are handed out in the order of creation, from 0 to 19.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(wheels[size_t(i)]->GetSlot(), i);
    // Capturing starts after the twenty valid wheels, so the text found below comes from the extra
    // one.
    LogCapture log;
    WheelCollider& extra = NewWheel(body.GetGameObject(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(extra.GetSlot(), -1);
    EXPECT_EQ(extra.GetAttachedRigidbody(), nullptr);
    EXPECT_NE(log.Text().find("Could not create wheel collider.  Maximum number of wheels per actor is 20."),
              std::string::npos);
    ASSERT_NE(body.GetVehicle(), nullptr);
    // The refused wheel leaves the vehicle as it was, with twenty wheels in a single vehicle.
    EXPECT_EQ(body.GetVehicle()->getNbWheels(), 20u);
    EXPECT_EQ(GetWheelVehicleCount(), 1);
}

TEST_F(WheelColliderTests, WheelsShareOneVehicleAndReuseDisabledSlots)
{
    Rigidbody& body = NewBody("car", Vector3f(0.0f, 5.0f, 0.0f));
    std::vector<WheelCollider*> wheels;
    for (int i = 0; i < 5; ++i)
        wheels.push_back(&NewWheel(body.GetGameObject(), Vector3f(float(i), 0.0f, 0.0f)));
    ASSERT_EQ(GetWheelVehicleCount(), 1);
    PhysicsKit::VehicleNoDrive* vehicle = body.GetVehicle();
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(vehicle->getNbWheels(), 5u);
    EXPECT_EQ(GetWheelVehicle(body.GetVehicleNumber()), vehicle);
    // The total is kept in whole groups of four. Five wheels do not fit in one group, so the two
    // checks together mean at least 8.
    EXPECT_EQ(GetTotalWheelCount() % 4, 0u);
    EXPECT_GE(GetTotalWheelCount(), 5u);

    wheels[1]->SetActiveState(false);
    wheels[3]->SetActiveState(false);
    // Disabling a wheel switches its slot off but does not remove it, so the other wheels keep
    // their slot numbers and the vehicle is not rebuilt.
    EXPECT_FALSE(vehicle->wheel(1).enabled);
    EXPECT_FALSE(vehicle->wheel(3).enabled);
    WheelCollider& later = NewWheel(body.GetGameObject(), Vector3f(0.0f, 0.0f, 2.0f));
    // Slots 1 and 3 are free, and the new wheel takes the lower one. The wheel enabled again after
    // it then gets slot 3.
    EXPECT_EQ(later.GetSlot(), 1);
    wheels[3]->SetActiveState(true);
    EXPECT_EQ(wheels[3]->GetSlot(), 3);
    // The same vehicle pointer and a count of still 5 show that the freed slots were filled in
    // place.
    EXPECT_EQ(body.GetVehicle(), vehicle);
    EXPECT_EQ(vehicle->getNbWheels(), 5u);
    // The slot's user data has to follow its new occupant, or a lookup by slot would lead to the
    // disabled wheel.
    EXPECT_EQ(vehicle->getWheelUserData(1), &later);

    // The last wheel to go takes the vehicle with it.
    later.SetActiveState(false);
    // One of these is inactive already, and setting it again has no further effect. Once no wheel
    // is left, the body loses both its vehicle and its number.
    for (WheelCollider* wheel : wheels)
        wheel->SetActiveState(false);
    EXPECT_EQ(body.GetVehicle(), nullptr);
    EXPECT_EQ(body.GetVehicleNumber(), -1);
    EXPECT_EQ(GetWheelVehicleCount(), 0);
}

TEST_F(WheelColliderTests, ARemovedVehicleGivesItsNumberToTheLastAndTheRaysSkipOnlyTheirOwnBody)
{
    Rigidbody& first = NewBody("first", Vector3f(0.0f, 5.0f, 0.0f));
    Rigidbody& second = NewBody("second", Vector3f(10.0f, 5.0f, 0.0f));
    Rigidbody& third = NewBody("third", Vector3f(20.0f, 5.0f, 0.0f));
    WheelCollider& firstWheel = NewWheel(first.GetGameObject(), Vector3f(0.0f, 0.0f, 0.0f));
    WheelCollider& secondWheel = NewWheel(second.GetGameObject(), Vector3f(0.0f, 0.0f, 0.0f));
    NewWheel(third.GetGameObject(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(third.GetVehicleNumber(), 2);
    // Number 0 becomes free and the last vehicle, number 2, moves into it, so the numbers stay
    // contiguous. The vehicle in between keeps number 1.
    firstWheel.SetActiveState(false);
    EXPECT_EQ(third.GetVehicleNumber(), 0);
    EXPECT_EQ(second.GetVehicleNumber(), 1);
    ASSERT_EQ(GetWheelVehicleCount(), 2);
    // The fixed step re-stamps the moved vehicle's shapes and rays.
    manager->FixedUpdate();
    // The upper 16 bits of word2 hold the vehicle number plus one: 0 gives 1 for the third body
    // and 1 gives 2 for the second. The step has to come first, because the third body's number
    // has just changed.
    EXPECT_EQ(ShapeQueryData(third).word2 >> 16, 1u);
    EXPECT_EQ(ShapeQueryData(second).word2 >> 16, 2u);

    uint32_t hitFlags = 0;
    const PhysicsKit::FilterData ray = second.GetVehicle()->wheel(uint32_t(secondWheel.GetSlot())).queryFilter;
    EXPECT_EQ(ray.word2 >> 16, 2u);
    // The ray and its own body's shape both carry stamp 2, so the shape is skipped and a wheel
    // does not stand on its own car. The third body carries stamp 1 and blocks the ray.
    EXPECT_EQ(WheelRaycastPreFilter(ray, ShapeQueryData(second), nullptr, 0, hitFlags), PhysicsKit::kQueryHitNone);
    EXPECT_EQ(WheelRaycastPreFilter(ray, ShapeQueryData(third), nullptr, 0, hitFlags), PhysicsKit::kQueryHitBlock);
    PhysicsKit::FilterData anonymous = ray;
    // With both of these words zero the ray hits nothing, not even a body with a different stamp.
    anonymous.word1 = anonymous.word3 = 0;
    EXPECT_EQ(WheelRaycastPreFilter(anonymous, ShapeQueryData(third), nullptr, 0, hitFlags), PhysicsKit::kQueryHitNone);
}

TEST_F(WheelColliderTests, ABodyOnFourWheelsSettlesAtTheSuspensionsRest)
{
    GameObject& ground = NewGameObject("ground");
    BoxCollider& floor = *static_cast<BoxCollider*>(AddComponent(ground, BoxCollider::kClassID));
    // The floor is 1 thick and centred on the origin, so its top is at y = 0.5. Adding the radius
    // 0.5 and 0.3 * 0.5 = 0.15 of travel gives a rest height of 1.15, and the car starts 0.05
    // above that so that it has to settle.
    floor.SetSize(Vector3f(40.0f, 1.0f, 40.0f));
    // Rest: the wheel's point sits a radius and the compression travel above the floor's top.
    const float rest = 0.5f + 0.5f + 0.3f * 0.5f;
    Rigidbody& body = NewBody("car", Vector3f(0.0f, rest + 0.05f, 0.0f));
    body.SetMass(1000.0f);
    std::vector<WheelCollider*> wheels;
    for (const Vector3f& corner : kCorners)
        wheels.push_back(&NewWheel(body.GetGameObject(), corner));
    PhysicsKit::VehicleNoDrive& vehicle = *body.GetVehicle();
    float sprung = 0.0f;
    for (uint32_t slot = 0; slot < 4; ++slot)
        sprung += vehicle.wheel(slot).suspension.sprungMass;
    // The four suspensions share out the whole mass of the body, so their sprung masses add up to
    // the 1000 set before the wheels were made.
    EXPECT_NEAR(sprung, 1000.0f, 0.5f);

    for (int step = 0; step < 100; ++step)
        manager->FixedUpdate();
    const PhysicsKit::WheelQueryResult* results = body.GetWheelQueryResults();
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        EXPECT_FALSE(results[slot].isInAir);
        EXPECT_EQ(results[slot].tireContactShape, floor.GetShape());
        EXPECT_EQ(results[slot].tireSurfaceType, 0);
        // Jounce is measured from the rest position, which already includes the compression
        // travel, so a settled car reads about zero and not 0.15.
        EXPECT_NEAR(results[slot].suspensionJounce, 0.0f, 0.01f);
    }
    const Vector3f position = body.GetGameObject().GetTransform().GetPosition();
    EXPECT_NEAR(position.y, rest, 0.01f);
    EXPECT_NEAR(position.x, 0.0f, 0.01f);
    EXPECT_NEAR(position.z, 0.0f, 0.01f);
    // The height alone could match while the car is still bouncing through it, so the vertical
    // speed must have died down as well.
    EXPECT_LT(std::fabs(body.GetVelocity().y), 0.05f);
}

TEST_F(WheelColliderTests, SizesThatAreNotFiniteEnterTheVehicleAtTheFloor)
{
    constexpr float kFloor = 0.00001f;
    const float inf = INFINITY;
    struct Case
    {
        float distance;
        float radius;
        float target;
    };
    // An infinite distance with the target at either end made one travel limit infinity × 0.
    const Case cases[] = {{inf, 0.5f, 0.0f}, {inf, 0.5f, 1.0f}, {-inf, 0.5f, 0.5f}, {NAN, 0.5f, 0.0f},
                          {0.3f, inf, 0.5f}, {0.3f, -inf, 0.5f}};
    Rigidbody& body = NewBody("car", Vector3f(0.0f, 5.0f, 0.0f));
    WheelCollider& wheel = NewWheel(body.GetGameObject(), kCorners[0]);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << ", radius " << c.radius << ", target "
                                        << c.target);
        // The spring is read, changed and written back so that only the target differs. Each case
        // sets target, distance and radius, so nothing carries over from the case before.
        JointSpring spring = wheel.GetSuspensionSpring();
        spring.targetPosition = c.target;
        wheel.SetSuspensionSpring(spring);
        wheel.SetSuspensionDistance(c.distance);
        wheel.SetRadius(c.radius);
        const PhysicsKit::VehicleWheelSettings& settings = body.GetVehicle()->wheel(uint32_t(wheel.GetSlot()));
        // An infinite or NaN size is replaced by the floor before the limits are computed. For an
        // infinite distance with target 1 the compression is 0.00001 * 0 = 0 and the droop
        // 0.00001, where infinity * 0 would have been NaN.
        const float distance = std::isfinite(c.distance) ? std::fabs(c.distance) : kFloor;
        EXPECT_FLOAT_EQ(settings.suspension.maxCompression, distance * (1.0f - c.target));
        EXPECT_FLOAT_EQ(settings.suspension.maxDroop, distance * c.target);
        EXPECT_FLOAT_EQ(settings.wheel.radius, std::isfinite(c.radius) ? std::fabs(c.radius) : kFloor);
        EXPECT_TRUE(std::isfinite(settings.wheel.moi));
        EXPECT_TRUE(std::isfinite(settings.wheelCentreOffset.y));
        // The stored values stay as they were set.
        if (!std::isnan(c.distance))
        {
            // NaN is not equal to itself, so the case with a NaN distance cannot be compared this
            // way and is left out.
            EXPECT_EQ(wheel.GetSuspensionDistance(), c.distance);
        }
        EXPECT_EQ(wheel.GetRadius(), c.radius);
    }
    // The last case, a radius of minus infinity, is still set while the world steps, and the
    // body's height has to remain a finite number.
    for (int step = 0; step < 5; ++step)
        manager->FixedUpdate();
    const Vector3f position = body.GetGameObject().GetTransform().GetPosition();
    EXPECT_TRUE(std::isfinite(position.y));
}
